// What assistive technology hears of notes, titles and board tiles on the canvas.

#include "cards_fixture.h"

#include "canvas/card_focus.h"
#include "cards/board/board_tile_view.h"
#include "cards/note/note_view.h"
#include "common/test_util.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

QAccessibleInterface* cardInterface(const test::CardsFixture& f, const QString& id)
{
    return QAccessible::queryAccessibleInterface(f.canvas->cardView(id));
}

QString withHtml(test::CardsFixture& f, NodeType type, const QString& html)
{
    AddNodeOptions o;
    DataPatch data;
    data.html = html;
    o.data = data;
    return f.add(type, {0, 0}, o);
}

} // namespace

TEST(CardAccessibility, NotesAndTitlesReadAsTheirPlainText)
{
    test::CardsFixture f;
    struct Case {
        NodeType type;
        QString html;
        QString name;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {NodeType::text, QStringLiteral("<p>Buy <strong>milk</strong></p><ul><li><p>eggs</p></li></ul>"),
         QStringLiteral("Buy milk\n• eggs"), QAccessible::StaticText},
        {NodeType::text, QString(), QStringLiteral("Note"), QAccessible::StaticText},
        {NodeType::title, QStringLiteral("<p>Q3 <em>plans</em></p>"), QStringLiteral("Q3 plans"),
         QAccessible::Heading},
        {NodeType::title, QString(), QStringLiteral("Title"), QAccessible::Heading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        QAccessibleInterface* card = cardInterface(f, withHtml(f, c.type, c.html));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->text(QAccessible::Name), c.name);
        EXPECT_EQ(card->role(), c.role);
    }

    // The name follows an edit of the text.
    const QString id = withHtml(f, NodeType::text, QStringLiteral("<p>Before</p>"));
    f.store.updateNodeData(f.home, id, [] {
        DataPatch p;
        p.html = QStringLiteral("<p>After</p>");
        return p;
    }());
    EXPECT_EQ(cardInterface(f, id)->text(QAccessible::Name), QStringLiteral("After"));
}

TEST(CardAccessibility, BoardTileIsAButtonThatOpensItsBoard)
{
    test::CardsFixture f;
    const QString id = f.add(NodeType::board, {0, 0});
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(id));
    ASSERT_TRUE(tile);
    f.store.renameBoard(tile->boardId(), QStringLiteral("Plans"));
    QAccessibleInterface* card = cardInterface(f, id);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Open board Plans"));

    // Pressing opens the board, as a click does; nothing to press while the name is edited.
    auto* actions = card->actionInterface();
    ASSERT_TRUE(actions);
    tile->startRenaming();
    ASSERT_TRUE(test::waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QTest::keyClick(tile->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !tile->renaming(); }, 1000));
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    const QString board = tile->boardId();
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.store.state().currentBoardId, board);
}

TEST(CardAccessibility, ATileWhoseBoardIsGoneSaysSoAndOpensNothing)
{
    test::CardsFixture f;
    f.addMissingBoardTile(QStringLiteral("orphan"), {0, 0});
    QAccessibleInterface* card = cardInterface(f, QStringLiteral("orphan"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Missing board"));
    EXPECT_EQ(card->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::setFocusAction()});
}

TEST(CardAccessibility, TheShellShowsTheKeyboardFocusInsideTheCard)
{
    test::CardsFixture f;
    const QString noteId = f.add(NodeType::text, {0, 0});
    const QString tileId = f.add(NodeType::board, {400, 0});
    auto* note = static_cast<NoteView*>(f.canvas->cardView(noteId));
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(tileId));
    f.canvas->setFocus();

    f.canvas->cardFocus().focusCard(note, Qt::TabFocusReason);
    EXPECT_TRUE(note->shell().state().focusInside);
    // The focus in the tile's name field is inside the tile; the note no longer has it.
    tile->startRenaming();
    ASSERT_TRUE(test::waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
    EXPECT_FALSE(note->shell().state().focusInside);
    EXPECT_TRUE(tile->shell().state().focusInside);
    // Leaving the canvas takes it from every card.
    QLineEdit elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !tile->renaming(); }, 1000));
    EXPECT_FALSE(tile->shell().state().focusInside);
    EXPECT_FALSE(note->shell().state().focusInside);
}

TEST(CardAccessibility, TheFocusGoesBackToATileWhenItsNameFieldLetsItGo)
{
    test::CardsFixture f;
    const QString noteId = f.add(NodeType::text, {0, 0});
    const QString tileId = f.add(NodeType::board, {400, 0});
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(tileId));
    f.canvas->setFocus();
    f.canvas->cardFocus().focusCard(tile, Qt::TabFocusReason);
    auto renameWith = [&](int key) {
        f.store.requestFocus(tileId);
        ASSERT_TRUE(
            test::waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
        QTest::keyClicks(tile->nameField(), QStringLiteral("Trips"));
        QTest::keyClick(tile->nameField(), Qt::Key(key));
        ASSERT_TRUE(test::waitUntil([&] { return !tile->renaming(); }, 1000));
    };

    // Enter and Escape both hand the focus back to the tile: Tab goes on from there.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        renameWith(key);
        EXPECT_TRUE(test::waitUntil([&] { return f.canvas->cardFocus().focusedCard() == tile; }, 1000));
        EXPECT_TRUE(f.canvas->hasFocus());
    }
    // A press elsewhere while renaming decides where the focus goes: the note, or no card.
    f.store.requestFocus(tileId);
    ASSERT_TRUE(test::waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at({20, 20}));
    test::spin(50);
    EXPECT_EQ(f.canvas->cardFocus().focusedCard(), f.canvas->cardView(noteId));
    f.store.requestFocus(tileId);
    ASSERT_TRUE(test::waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at({300, 400}));
    test::spin(50);
    EXPECT_EQ(f.canvas->cardFocus().focusedCard(), nullptr);
}
