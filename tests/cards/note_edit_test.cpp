// Edit mode of notes and titles: entering it, typing into the live editor, committing.
#include "note_edit_fixture.h"

#include "canvas/selection/canvas_interaction.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "richtext/stored_html.h"

#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

TEST(NoteEdit, ClickOpensTheEditorAndEscapeCommitsOnce)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>Hello</p>"));
    const size_t before = f.undoSteps();
    f.clickCard(id);
    ASSERT_TRUE(waitUntil([&] { return f.editorOf(id) && f.editorOf(id)->hasFocus(); }));
    EXPECT_EQ(EditorRegistry::instance().size(), 1);
    RichTextEditor* e = f.editorOf(id);
    e->moveCursor(QTextCursor::End);
    f.type(e, QStringLiteral(" world"));
    // Typing stays in the editor until the commit.
    EXPECT_EQ(f.html(id), QStringLiteral("<p>Hello</p>"));
    EXPECT_EQ(f.undoSteps(), before);
    f.leave(id);
    EXPECT_EQ(f.html(id), QStringLiteral("<p>Hello world</p>"));
    EXPECT_EQ(f.undoSteps(), before + 1);
    EXPECT_FALSE(f.noteView(id)->isEditing());
    EXPECT_EQ(EditorRegistry::instance().size(), 0);

    // Opening and leaving again without a change makes no step.
    f.edit(id);
    f.leave(id);
    EXPECT_EQ(f.undoSteps(), before + 1);
}

TEST(NoteEdit, OnlyAClickWithinFourPixelsEdits)
{
    struct Case {
        int moved;
        bool edits;
    };
    for (const Case c : {Case{3, true}, Case{5, false}}) {
        NoteEditFixture f;
        const QString id = f.addNote(QStringLiteral("<p>Drag me</p>"));
        const QPoint from = f.at(QPointF(120, 120));
        f.drag(from, from + QPoint(c.moved, 0));
        spin(50);
        EXPECT_EQ(f.editorOf(id) != nullptr, c.edits) << c.moved;
        f.leave(id);
    }
}

TEST(NoteEdit, EditRequestFocusesAtTheEndAndIsCleared)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>abc</p>"));
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e);
    EXPECT_FALSE(f.store.state().focusNodeId.has_value());
    EXPECT_EQ(e->textCursor().position(), 3);
    f.type(e, QStringLiteral("d"));
    f.leave(id);
    EXPECT_EQ(f.html(id), QStringLiteral("<p>abcd</p>"));
}

TEST(NoteEdit, ANewNoteStartsEditingAndOnlyOneEditorLives)
{
    NoteEditFixture f;
    const QString first = f.store.addNode(f.home, NodeType::text, {100, 100});
    ASSERT_TRUE(waitUntil([&] { return f.editorOf(first) && f.editorOf(first)->hasFocus(); }));
    f.type(f.editorOf(first), QStringLiteral("one"));
    const QString second = f.store.addNode(f.home, NodeType::text, {500, 100});
    ASSERT_TRUE(waitUntil([&] { return f.editorOf(second) && f.editorOf(second)->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return !f.editorOf(first); }));
    EXPECT_EQ(EditorRegistry::instance().size(), 1);
    EXPECT_EQ(f.html(first), QStringLiteral("<p>one</p>"));
}

TEST(NoteEdit, EmptyNotesStoreTheEmptyString)
{
    NoteEditFixture f;
    const QString id = f.addNote(QString());
    RichTextEditor* e = f.edit(id);
    EXPECT_TRUE(e->showsPlaceholder());
    f.type(e, QStringLiteral(" "));
    EXPECT_FALSE(e->showsPlaceholder());
    EXPECT_EQ(e->storedHtml(), QStringLiteral("<p> </p>"));
    // Three empty paragraphs are still empty.
    f.key(e, Qt::Key_Backspace);
    f.key(e, Qt::Key_Return);
    f.key(e, Qt::Key_Return);
    EXPECT_EQ(e->document()->blockCount(), 3);
    EXPECT_EQ(e->storedHtml(), QString());
    f.leave(id);
    EXPECT_EQ(f.html(id), QString());
}

TEST(NoteEdit, ClickOutsideCommitsAndLeaves)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>x</p>"));
    RichTextEditor* e = f.edit(id);
    f.type(e, QStringLiteral("y"));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at(QPointF(800, 600)));
    ASSERT_TRUE(waitUntil([&] { return !f.editorOf(id); }));
    EXPECT_EQ(f.html(id), QStringLiteral("<p>xy</p>"));
}

TEST(NoteEdit, APressElsewhereInTheWindowCommitsAndLeaves)
{
    NoteEditFixture f;
    auto* window = new QWidget;
    window->resize(1000, 760);
    f.canvas->setParent(window);
    f.canvas->setGeometry(0, 60, 1000, 700);
    auto* header = new QPushButton(QStringLiteral("Header"), window);
    header->setFocusPolicy(Qt::NoFocus);
    header->setGeometry(0, 0, 100, 40);
    window->show();
    QApplication::setActiveWindow(window);
    const QString id = f.addNote(QStringLiteral("<p>x</p>"));
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e);
    f.type(e, QStringLiteral("y"));
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !f.editorOf(id); }));
    EXPECT_EQ(f.html(id), QStringLiteral("<p>xy</p>"));
    f.canvas->setParent(nullptr);
    delete window;
}

TEST(NoteEdit, KeysThroughTheCanvasReachTheEditorNotTheBoard)
{
    NoteEditFixture f;
    StyleClipboard styles;
    KeyboardShortcuts shortcuts(f.store, styles, f.canvas.get());
    new CanvasInteraction(f.store, *f.canvas);
    const QString id = f.addNote(QStringLiteral("<p>ab</p>"));
    f.store.selectNodes(f.home, {id});
    const size_t before = f.undoSteps();
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e);
    // Typed at the window as a user would: Backspace deletes a letter, not the card; the
    // history keys and the arrows belong to the editor.
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    QTest::keyClick(target, Qt::Key_Backspace);
    QTest::keyClicks(target, QStringLiteral("c"));
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Left);
    ASSERT_TRUE(f.node(id));
    EXPECT_EQ(f.node(id)->position.x, 100);
    EXPECT_EQ(e->storedHtml(), QStringLiteral("<p>a</p>"));
    EXPECT_EQ(f.undoSteps(), before);
}

TEST(NoteEdit, ADragInsideTheEditorSelectsTextAndLeavesTheCard)
{
    NoteEditFixture f;
    new CanvasInteraction(f.store, *f.canvas);
    const QString id = f.addNote(QStringLiteral("<p>some words here</p>"));
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e);
    const QPoint from = f.at(QPointF(100 + NoteView::kPadX + 2, 100 + NoteView::kPadY + 8));
    f.drag(from, from + QPoint(60, 0));
    EXPECT_EQ(f.node(id)->position.x, 100);
    EXPECT_TRUE(e->textCursor().hasSelection());
    EXPECT_TRUE(f.editorOf(id));
}

TEST(NoteEdit, TheWindowLosingTheFocusCommitsWithoutLeaving)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>x</p>"));
    RichTextEditor* e = f.edit(id);
    f.type(e, QStringLiteral("y"));
    // Another application came to the front: what was typed is safe, editing goes on.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(e, &away);
    spin(20);
    EXPECT_EQ(f.html(id), QStringLiteral("<p>xy</p>"));
    EXPECT_EQ(f.editorOf(id), e);
    // A popup (a toolbar menu, the editor's own menu) neither commits nor leaves.
    f.type(e, QStringLiteral("z"));
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(e, &popup);
    spin(20);
    EXPECT_EQ(f.html(id), QStringLiteral("<p>xy</p>"));
    EXPECT_EQ(f.editorOf(id), e);
}

TEST(NoteEdit, LeavingTheBoardWhileEditingCommitsTheText)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>x</p>"));
    const QString tile = f.add(NodeType::board, {600, 100});
    const QString other = f.node(tile)->dataAs<BoardData>()->boardId;
    RichTextEditor* e = f.edit(id);
    f.type(e, QStringLiteral("yz"));
    f.store.switchBoard(other);
    ASSERT_TRUE(waitUntil([&] { return f.html(id) == QStringLiteral("<p>xyz</p>"); }));
    EXPECT_EQ(EditorRegistry::instance().size(), 0);
}

TEST(NoteEdit, ACardDeletedWhileEditedLeavesNoEditorBehind)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>x</p>"));
    f.type(f.edit(id), QStringLiteral("y"));
    f.store.deleteNodes(f.home, {id});
    spin(20);
    EXPECT_EQ(EditorRegistry::instance().size(), 0);
    EXPECT_FALSE(f.node(id));
}

TEST(NoteEdit, EditedTextGrowsTheCard)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>a</p>"));
    NoteView* v = f.noteView(id);
    const double before = v->cardSize().height();
    RichTextEditor* e = f.edit(id);
    for (int i = 0; i < 3; ++i) {
        f.key(e, Qt::Key_Return);
        f.type(e, QStringLiteral("more"));
    }
    EXPECT_GT(v->cardSize().height(), before + 40);
    f.leave(id);
    EXPECT_NEAR(v->cardSize().height(), f.noteView(id)->text().size().height() + 2 * NoteView::kPadY, 1);
}

TEST(TitleEdit, TypingAndAlignmentSurviveEditing)
{
    NoteEditFixture f;
    const QString id = f.addTitle(QStringLiteral("<p>Plan</p>"));
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->schema(), RichTextSchema::Title);
    EXPECT_EQ(e->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    f.type(e, QStringLiteral(" B"));
    f.leave(id);
    EXPECT_EQ(f.html(id), QStringLiteral("<p>Plan B</p>"));
}

TEST(TitleEdit, RotatedTitleEditsInPlace)
{
    NoteEditFixture f;
    const QString id = f.addTitle(QStringLiteral("<p>Side</p>"));
    f.store.rotateTitle(f.home, id, 90);
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e);
    f.type(e, QStringLiteral("ways"));
    f.leave(id);
    EXPECT_EQ(f.html(id), QStringLiteral("<p>Sideways</p>"));
}
