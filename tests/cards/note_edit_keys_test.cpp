// The live editor's keys, typed shortcuts and clipboard: what the schema holds and nothing else.
#include "note_edit_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

constexpr auto Cmd = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;

struct Typed {
    NoteEditFixture f;
    QString id;
    RichTextEditor* e = nullptr;
    explicit Typed(bool title = false)
    {
        id = title ? f.addTitle(QString()) : f.addNote(QString());
        e = f.edit(id);
    }
    QString html() const { return e->storedHtml(); }
};

} // namespace

TEST(NoteEditKeys, MarksHeadingsListsAndQuotesByKey)
{
    struct Case {
        const char* name;
        std::function<void(Typed&)> keys;
        const char* html;
    };
    const std::vector<Case> cases = {
        {"bold then plain",
         [](Typed& t) {
             t.f.key(t.e, Qt::Key_B, Cmd);
             t.f.type(t.e, QStringLiteral("a"));
             t.f.key(t.e, Qt::Key_B, Cmd);
             t.f.type(t.e, QStringLiteral("b"));
         },
         "<p><strong>a</strong>b</p>"},
        {"italic underline strike on a selection",
         [](Typed& t) {
             t.f.type(t.e, QStringLiteral("word"));
             t.e->selectAll();
             t.f.key(t.e, Qt::Key_I, Cmd);
             t.f.key(t.e, Qt::Key_U, Cmd);
             t.f.key(t.e, Qt::Key_S, Cmd | Shift);
         },
         "<p><em><u><s>word</s></u></em></p>"},
        {"headings",
         [](Typed& t) {
             t.f.type(t.e, QStringLiteral("Top"));
             t.f.key(t.e, Qt::Key_1, Cmd | Qt::AltModifier);
             t.f.key(t.e, Qt::Key_Return);
             t.f.type(t.e, QStringLiteral("body"));
         },
         "<h1>Top</h1><p>body</p>"},
        {"bullet list, Enter makes items, Enter on an empty one leaves",
         [](Typed& t) {
             t.f.key(t.e, Qt::Key_8, Cmd | Shift);
             t.f.type(t.e, QStringLiteral("a"));
             t.f.key(t.e, Qt::Key_Return);
             t.f.type(t.e, QStringLiteral("b"));
             t.f.key(t.e, Qt::Key_Return);
             t.f.key(t.e, Qt::Key_Return);
             t.f.type(t.e, QStringLiteral("c"));
         },
         "<ul><li><p>a</p></li><li><p>b</p></li></ul><p>c</p>"},
        {"Tab nests an item, Shift+Tab brings it back",
         [](Typed& t) {
             t.f.key(t.e, Qt::Key_7, Cmd | Shift);
             t.f.type(t.e, QStringLiteral("a"));
             t.f.key(t.e, Qt::Key_Return);
             t.f.type(t.e, QStringLiteral("b"));
             t.f.key(t.e, Qt::Key_Tab);
             t.f.key(t.e, Qt::Key_Return);
             t.f.type(t.e, QStringLiteral("c"));
             t.f.key(t.e, Qt::Key_Backtab, Shift);
         },
         "<ol><li><p>a</p><ol><li><p>b</p></li></ol></li><li><p>c</p></li></ol>"},
        {"blockquote and hard break",
         [](Typed& t) {
             t.f.type(t.e, QStringLiteral("q"));
             t.f.key(t.e, Qt::Key_B, Cmd | Shift);
             t.f.key(t.e, Qt::Key_Return, Shift);
             t.f.type(t.e, QStringLiteral("r"));
         },
         "<blockquote><p>q<br>r</p></blockquote>"},
        {"undo and redo stay in the editor",
         [](Typed& t) {
             t.f.type(t.e, QStringLiteral("ab"));
             t.f.key(t.e, Qt::Key_Z, Cmd);
             t.f.key(t.e, Qt::Key_Y, Cmd);
         },
         "<p>ab</p>"},
    };
    for (const Case& c : cases) {
        Typed t;
        c.keys(t);
        EXPECT_EQ(t.html(), QString::fromUtf8(c.html)) << c.name;
        // Nothing reached the store while typing.
        EXPECT_EQ(t.f.html(t.id), QString()) << c.name;
    }
}

TEST(NoteEditKeys, TypedShortcuts)
{
    struct Case {
        bool title;
        const char* typed;
        const char* html;
    };
    const Case cases[] = {
        {false, "- a", "<ul><li><p>a</p></li></ul>"},
        {false, "* a", "<ul><li><p>a</p></li></ul>"},
        {false, "3. a", "<ol start=\"3\"><li><p>a</p></li></ol>"},
        {false, "# a", "<h1>a</h1>"},
        {false, "## a", "<h2>a</h2>"},
        {false, "> a", "<blockquote><p>a</p></blockquote>"},
        {false, "x **b** y", "<p>x <strong>b</strong> y</p>"},
        {false, "x __b__", "<p>x <strong>b</strong></p>"},
        {false, "x *i* y", "<p>x <em>i</em> y</p>"},
        {false, "x _i_", "<p>x <em>i</em></p>"},
        {false, "x ~~s~~", "<p>x <s>s</s></p>"},
        {false, "a - b", "<p>a - b</p>"},
        {true, "+ a", "<ul><li><p>a</p></li></ul>"},
        {true, "**b**", "<p><strong>b</strong></p>"},
        // Titles hold no headings, quotes or strike.
        {true, "# a", "<p># a</p>"},
        {true, "> a", "<p>&gt; a</p>"},
        {true, "~~s~~", "<p>~~s~~</p>"},
    };
    for (const Case& c : cases) {
        Typed t(c.title);
        t.f.type(t.e, QString::fromUtf8(c.typed));
        EXPECT_EQ(t.html(), QString::fromUtf8(c.html)) << c.typed;
    }
}

TEST(NoteEditKeys, TitleKeysKeepToTheTitleSchema)
{
    Typed t(true);
    t.f.type(t.e, QStringLiteral("T"));
    t.e->selectAll();
    t.f.key(t.e, Qt::Key_S, Cmd | Shift);
    t.f.key(t.e, Qt::Key_1, Cmd | Qt::AltModifier);
    t.f.key(t.e, Qt::Key_B, Cmd | Shift);
    EXPECT_EQ(t.html(), QStringLiteral("<p>T</p>"));
}

TEST(NoteEditKeys, PasteKeepsOnlyWhatTheSchemaHolds)
{
    Typed t;
    t.f.type(t.e, QStringLiteral("a"));
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<h3>big</h3><p><a href=\"https://x.y\">link</a> <code>c</code> "
                                 "<span style=\"font-weight:700\">b</span></p>"));
    mime->setText(QStringLiteral("big\nlink c b"));
    QApplication::clipboard()->setMimeData(mime);
    t.f.key(t.e, Qt::Key_V, Cmd);
    EXPECT_EQ(t.html(), QStringLiteral("<p>abig</p><p>link c <strong>b</strong></p>"));

    Typed title(true);
    auto* heading = new QMimeData;
    heading->setHtml(QStringLiteral("<h1>A <s>b</s></h1>"));
    QApplication::clipboard()->setMimeData(heading);
    title.f.key(title.e, Qt::Key_V, Cmd);
    EXPECT_EQ(title.html(), QStringLiteral("<p>A b</p>"));
}

TEST(NoteEditKeys, CopyGivesTheStoredFormAndPlainText)
{
    Typed t;
    t.f.type(t.e, QStringLiteral("# Head"));
    t.e->selectAll();
    t.f.key(t.e, Qt::Key_C, Cmd);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->html(), QStringLiteral("<h1>Head</h1>"));
    EXPECT_EQ(mime->text(), QStringLiteral("Head"));
}
