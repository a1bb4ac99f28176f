// The "Card style" and "Title style" toolbars: every control, its words and what it does.
#include "note_edit_fixture.h"

#include "richtext/title_formats.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

NoteToolbar* noteBar(NoteEditFixture& f, const QString& id)
{
    f.store.selectNodes(f.home, {id});
    return f.noteView(id)->toolbar();
}

TitleToolbar* titleBar(NoteEditFixture& f, const QString& id)
{
    f.store.selectNodes(f.home, {id});
    return f.titleView(id)->toolbar();
}

ColorSwatch* swatch(ColorChooser* chooser, const QString& accessibleName)
{
    for (ColorSwatch* s : chooser->swatches())
        if (s->accessibleName() == accessibleName)
            return s;
    return nullptr;
}

} // namespace

TEST(NoteToolbar, SizeAndBackground)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>a</p>"));
    NoteToolbar* bar = noteBar(f, id);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Card style"));
    EXPECT_TRUE(f.canvas->isToolbarShown(bar));
    EXPECT_FALSE(bar->formatPopover()->isVisible()) << "Format only while editing";

    // A size between steps goes to the neighbouring steps.
    DataPatch odd;
    odd.fontSize = 17;
    f.store.updateNodeData(f.home, id, odd);
    bar->stepper()->largerButton()->click();
    EXPECT_EQ(f.node(id)->dataAs<TextData>()->fontSize, 18);
    odd.fontSize = 17;
    f.store.updateNodeData(f.home, id, odd);
    bar->stepper()->smallerButton()->click();
    EXPECT_EQ(f.node(id)->dataAs<TextData>()->fontSize, 16);
    odd.fontSize = 12;
    f.store.updateNodeData(f.home, id, odd);
    EXPECT_FALSE(bar->stepper()->smallerButton()->isEnabled());

    BackgroundPopover* background = bar->background();
    EXPECT_EQ(background->accessibleName(), QStringLiteral("Background"));
    background->click();
    ASSERT_TRUE(background->isOpen());
    EXPECT_EQ(background->chooser()->swatches().size(), 8);
    ColorSwatch* lavender = swatch(background->chooser(), QStringLiteral("Lavender background"));
    ASSERT_TRUE(lavender);
    lavender->click();
    EXPECT_EQ(f.node(id)->dataAs<TextData>()->background, std::optional<QString>(lavender->value()));
    EXPECT_TRUE(background->isOpen()) << "stays open after a pick";
    EXPECT_TRUE(lavender->isChecked());
    background->chooser()->noneButton()->click();
    EXPECT_FALSE(f.node(id)->dataAs<TextData>()->background.has_value());
    background->close();
}

TEST(NoteToolbar, FormatActsOnTheSelectionAndKeepsTheFocus)
{
    NoteEditFixture f;
    const QString id = f.addNote(QStringLiteral("<p>one two</p>"));
    NoteToolbar* bar = noteBar(f, id);
    RichTextEditor* e = f.edit(id);
    ASSERT_TRUE(e && bar);
    EXPECT_TRUE(bar->formatPopover()->isVisible());
    QStringList labels;
    for (const char* l : {"Heading", "Subheading", "Bold", "Italic", "Strikethrough", "Underline",
                          "Bullet list", "Numbered list"})
        labels << QString::fromLatin1(l);
    for (const QString& label : labels)
        EXPECT_TRUE(bar->formatButton(label)) << label.toStdString();

    QTextCursor c = e->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    QTest::mouseClick(bar->formatButton(QStringLiteral("Bold")), Qt::LeftButton);
    EXPECT_TRUE(bar->formatButton(QStringLiteral("Bold"))->isActive());
    EXPECT_TRUE(e->hasFocus());
    QTest::mouseClick(bar->formatButton(QStringLiteral("Bullet list")), Qt::LeftButton);
    EXPECT_TRUE(bar->formatButton(QStringLiteral("Bullet list"))->isActive());
    EXPECT_EQ(e->storedHtml(), QStringLiteral("<ul><li><p><strong>one</strong> two</p></li></ul>"));
    EXPECT_EQ(f.html(id), QStringLiteral("<p>one two</p>"));

    f.leave(id);
    EXPECT_FALSE(bar->formatPopover()->isVisible());
    EXPECT_EQ(f.html(id), QStringLiteral("<ul><li><p><strong>one</strong> two</p></li></ul>"));
}

TEST(TitleToolbar, ControlsAndTheirWords)
{
    NoteEditFixture f;
    const QString id = f.addTitle(QStringLiteral("<p>T</p>"));
    TitleToolbar* bar = titleBar(f, id);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Title style"));
    EXPECT_EQ(bar->alignment()->accessibleName(), QStringLiteral("Alignment"));
    EXPECT_EQ(bar->textColor()->accessibleName(), QStringLiteral("Text colour"));
    EXPECT_EQ(bar->background()->chooser()->swatches().size(), 9);
    EXPECT_TRUE(bar->alignButton(QStringLiteral("center"))->isActive());
    EXPECT_EQ(bar->alignButton(QStringLiteral("left"))->accessibleName(), QStringLiteral("Align left"));

    DataPatch small;
    small.fontSize = 14;
    f.store.updateNodeData(f.home, id, small);
    EXPECT_FALSE(bar->stepper()->smallerButton()->isEnabled());

    bar->alignment()->click();
    ASSERT_TRUE(bar->alignment()->isOpen());
    bar->alignButton(QStringLiteral("right"))->click();
    EXPECT_EQ(f.node(id)->dataAs<TitleData>()->align, QStringLiteral("right"));
    EXPECT_FALSE(bar->alignment()->isOpen()) << "a pick closes the alignment menu";
    EXPECT_TRUE(bar->alignButton(QStringLiteral("right"))->isActive());

    EXPECT_TRUE(bar->automaticColor()->isActive());
    ColorSwatch* white = swatch(bar->textColors(), QStringLiteral("White text"));
    ASSERT_TRUE(white);
    white->click();
    EXPECT_EQ(f.node(id)->dataAs<TitleData>()->color, std::optional<QString>(white->value()));
    EXPECT_FALSE(bar->automaticColor()->isActive());
    bar->automaticColor()->click();
    EXPECT_FALSE(f.node(id)->dataAs<TitleData>()->color.has_value());
}

TEST(TitleToolbar, RotationSteps)
{
    NoteEditFixture f;
    const QString id = f.addTitle(QStringLiteral("<p>T</p>"));
    TitleToolbar* bar = titleBar(f, id);
    auto turn = [&] { return f.node(id)->dataAs<TitleData>()->rotation.value_or(0); };
    bar->rotateLeft()->click();
    EXPECT_EQ(turn(), -90);
    EXPECT_FALSE(bar->rotateLeft()->isEnabled());
    bar->rotateRight()->click();
    EXPECT_EQ(turn(), 0);
    bar->rotateRight()->click();
    EXPECT_EQ(turn(), 90);
    EXPECT_FALSE(bar->rotateRight()->isEnabled());
    bar->rotateLeft()->click();
    EXPECT_EQ(turn(), 0);
}

TEST(TitleToolbar, FormatCoversTheWholeTitle)
{
    NoteEditFixture f;
    const QString id = f.addTitle(QStringLiteral("<p><strong>Big</strong> plan</p>"));
    TitleToolbar* bar = titleBar(f, id);
    ToolbarButton* bold = bar->formatButton(QStringLiteral("Bold"));
    ASSERT_TRUE(bold);
    // Stored: partly bold shows inactive; a press makes all of it bold, another none of it.
    EXPECT_FALSE(bold->isActive());
    bold->click();
    EXPECT_EQ(f.html(id), QStringLiteral("<p><strong>Big plan</strong></p>"));
    EXPECT_TRUE(bold->isActive());
    bold->click();
    EXPECT_EQ(f.html(id), QStringLiteral("<p>Big plan</p>"));

    // Live: the toggle acts on the editor and keeps its selection.
    RichTextEditor* e = f.edit(id);
    QTextCursor c = e->textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    QTest::mouseClick(bar->formatButton(QStringLiteral("Numbered list")), Qt::LeftButton);
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(e->textCursor().anchor(), 1);
    EXPECT_EQ(e->textCursor().position(), 3);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->storedHtml(), QStringLiteral("<ol><li><p><strong>Big plan</strong></p></li></ol>"));
    EXPECT_EQ(f.html(id), QStringLiteral("<p>Big plan</p>"));
    f.leave(id);
    EXPECT_EQ(f.html(id), QStringLiteral("<ol><li><p><strong>Big plan</strong></p></li></ol>"));

    // An empty title that is not being edited stays empty.
    const QString empty = f.addTitle(QString());
    titleBar(f, empty)->formatButton(QStringLiteral("Bold"))->click();
    EXPECT_EQ(f.html(empty), QString());
}
