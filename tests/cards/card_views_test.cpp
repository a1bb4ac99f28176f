#include "cards_fixture.h"
#include "common/test_util.h"

#include "canvas/theme.h"
#include "cards/board/board_tile_view.h"
#include "cards/note/note_view.h"
#include "cards/note/title_view.h"
#include "cards/shell/card_shell.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"
#include "document/node_factory.h"

#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

AddNodeOptions withHtml(const QString& html)
{
    AddNodeOptions o;
    DataPatch d;
    d.html = html;
    o.data = d;
    return o;
}

} // namespace

// A shell at rest on whole device pixels is drawn from a picture of itself: the pixels of
// drawing it shape by shape, for every state, fill and scale, but for rounding. The reference is drawn on an
// image of device pixel ratio 2 under half the scale, which maps the same way but always draws directly.
TEST(CardShell, ItsPictureHasThePixelsOfTheShellDrawnDirectly)
{
    QGraphicsRectItem item;
    const CardShell::State states[] = {{}, {true, false, false}, {false, true, false}, {false, false, true}};
    const QColor fills[] = {theme::card, theme::cardTint, QColor(250, 200, 40), QColor(0, 0, 255, 128)};
    for (const CardShell::State& state : states)
        for (const QColor& fill : fills)
            for (const double scale : {1.0, 2.0}) {
                SCOPED_TRACE(std::to_string(state.hover) + std::to_string(state.selected) +
                             std::to_string(state.focusInside) + " " +
                             fill.name(QColor::HexArgb).toStdString() + " at " + std::to_string(scale));
                CardShell shell(&item);
                shell.setState(state);
                shell.finishTransition();
                const QRectF box(40, 30, 280, 210);
                QImage pictured(800, 600, QImage::Format_ARGB32_Premultiplied);
                pictured.fill(Qt::white);
                QImage direct = pictured;
                direct.setDevicePixelRatio(2);
                {
                    // Seen twice: the picture is made.
                    QImage scratch = pictured;
                    QPainter p(&scratch);
                    p.scale(scale, scale);
                    shell.paint(p, box, fill);
                    shell.paint(p, box, fill);
                }
                {
                    QPainter p(&pictured);
                    p.scale(scale, scale);
                    shell.paint(p, box, fill);
                }
                {
                    QPainter p(&direct);
                    p.scale(scale / 2, scale / 2);
                    shell.paint(p, box, fill);
                }
                direct.setDevicePixelRatio(1);
                // A picture composited once rounds differently from shapes composited one by one:
                // by at most 3 of 255 on a few edge pixels, never more.
                int most = 0;
                for (int y = 0; y < pictured.height(); ++y)
                    for (int x = 0; x < pictured.width(); ++x) {
                        const QRgb a = pictured.pixel(x, y), b = direct.pixel(x, y);
                        most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b))});
                    }
                EXPECT_LE(most, 3);
            }
}

TEST(NoteView, LaysOutStoredTextAndFollowsItsWidth)
{
    CardsFixture f;
    const QString empty = f.add(NodeType::text, {0, 0});
    const QString full =
        f.add(NodeType::text, {400, 0},
              withHtml(QStringLiteral(
                  "<h1>Plan</h1><ul><li><p>one</p></li><li><p><strong>two</strong></p></li></ul>"
                  "<p>a long line of words that wraps across the card more than once</p>")));
    auto* a = static_cast<NoteView*>(f.canvas->cardView(empty));
    auto* b = static_cast<NoteView*>(f.canvas->cardView(full));
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->cardSize().width(), 260);
    EXPECT_TRUE(a->text().isEmpty()) << "shows the placeholder";
    EXPECT_GT(b->cardSize().height(), a->cardSize().height() * 2);

    // A background gives contrastInk text; the laid-out height reaches the store as measured.
    DataPatch bg;
    bg.background = std::optional<QString>(QStringLiteral("#2b2a27"));
    f.store.updateNodeData(f.home, full, bg);
    EXPECT_EQ(b->inkColor(), QColor(QStringLiteral("#ffffff")));
    ASSERT_TRUE(waitUntil([&] { return f.node(full)->measured.has_value(); }, 1000));
    EXPECT_DOUBLE_EQ(f.node(full)->measured->height, b->cardSize().height());

    // Dragging the right handle narrows the note, never below 140, as one undo step.
    f.store.selectNodes(f.home, {full});
    ASSERT_TRUE(b->handles()->isVisible());
    const double h = b->cardSize().height();
    const size_t undoBefore = f.store.history().past().size();
    f.drag(f.at({400 + 260, h / 2}), f.at({400 + 60, h / 2}));
    EXPECT_DOUBLE_EQ(*f.node(full)->width, NoteView::kMinWidth);
    EXPECT_GT(b->cardSize().height(), h) << "narrower text wraps onto more lines";
    EXPECT_EQ(f.store.history().past().size(), undoBefore + 1);
}

TEST(TitleView, UprightAndTurnedBoxes)
{
    CardsFixture f;
    const QString id = f.add(NodeType::title, {0, 0}, withHtml(QStringLiteral("<p>Roadmap</p>")));
    auto* t = static_cast<TitleView*>(f.canvas->cardView(id));
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->cardSize().width(), 360);
    const double textHeight = t->blockSize().height();

    f.store.rotateTitle(f.home, id, 90);
    const NodePtr n = f.node(id);
    // Turned: as tall as the stored height (or 360), as wide as the block is high.
    EXPECT_DOUBLE_EQ(t->cardSize().height(), n->height.value_or(360));
    EXPECT_DOUBLE_EQ(t->cardSize().width(), std::max(n->width.value_or(0), t->blockSize().height()));
    EXPECT_DOUBLE_EQ(t->blockSize().width(), n->height.value_or(360));
    EXPECT_GE(t->blockSize().height(), textHeight - 0.01);

    DataPatch color;
    color.background = std::optional<QString>(QStringLiteral("#ffffff"));
    f.store.updateNodeData(f.home, id, color);
    EXPECT_EQ(t->inkColor(), QColor(QStringLiteral("#2b2a27")));
    color = {};
    color.color = std::optional<QString>(QStringLiteral("#a97cf6"));
    f.store.updateNodeData(f.home, id, color);
    EXPECT_EQ(t->inkColor(), QColor(QStringLiteral("#a97cf6")));
}

TEST(BoardTile, CountsNamesAndMissingBoards)
{
    CardsFixture f;
    const QString tileId = f.add(NodeType::board, {0, 0});
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(tileId));
    ASSERT_TRUE(tile);
    const QString board = tile->boardId();
    EXPECT_EQ(tile->nameText(), QStringLiteral("Untitled board"));
    EXPECT_EQ(tile->countText(), QStringLiteral("0 items"));
    EXPECT_EQ(tile->dropBoardId(), board);
    f.store.addNode(board, NodeType::text, {0, 0});
    EXPECT_EQ(tile->countText(), QStringLiteral("1 item"));
    EXPECT_EQ(BoardTileView::countLabel(12), QStringLiteral("12 items"));

    f.store.setDropTarget(DropTarget{f.home, tileId, std::nullopt});
    EXPECT_EQ(tile->countText(), QStringLiteral("Move here"));
    f.store.setDropTarget(std::nullopt);

    // A card whose board record is gone: "Missing board", no buttons, does not open.
    f.addMissingBoardTile(QStringLiteral("orphan"), {300, 0});
    auto* orphan = static_cast<BoardTileView*>(f.canvas->cardView(QStringLiteral("orphan")));
    ASSERT_TRUE(orphan);
    EXPECT_FALSE(orphan->boardExists());
    EXPECT_EQ(orphan->nameText(), QStringLiteral("Missing board"));
    EXPECT_TRUE(orphan->dropBoardId().isEmpty());
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at({360, 80}));
    EXPECT_EQ(f.store.state().currentBoardId, f.home);
}

// The tile's name and count keep their own fonts: a painter that comes with another font (a
// screen of another dpi gives its widgets other default sizes) changes neither.
TEST(BoardTile, NameAndCountKeepTheirPixelSizesWhateverThePainterHolds)
{
    CardsFixture f;
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(f.add(NodeType::board, {0, 0})));
    ASSERT_TRUE(tile);
    const QSizeF size = tile->boundingRect().size();
    auto nameWidth = [&](const QFont& painterFont) {
        QImage img(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(painterFont);
        QStyleOptionGraphicsItem option;
        tile->paint(&p, &option, nullptr);
        p.end();
        // The name's line: dark ink between 38 and 18 px above the bottom padding.
        const int bottom = int(tile->cardSize().height() - BoardTileView::kPad - 18);
        int left = img.width(), right = -1;
        for (int y = bottom - 20; y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const double expected =
        QFontMetricsF(theme::uiFont(14, 500)).horizontalAdvance(QStringLiteral("Untitled board"));
    EXPECT_NEAR(nameWidth(QFont(QStringLiteral("DejaVu Sans"), 6)), expected, 3);
    EXPECT_NEAR(nameWidth(QFont(QStringLiteral("DejaVu Sans"), 30)), expected, 3);
}

TEST(BoardTile, ClickOpensUnlessShiftOrCmd)
{
    struct Case {
        Qt::KeyboardModifiers mods;
        bool opens;
    };
    for (const Case c :
         {Case{Qt::NoModifier, true}, Case{Qt::ShiftModifier, false}, Case{Qt::ControlModifier, false}}) {
        CardsFixture f;
        const QString tileId = f.add(NodeType::board, {0, 0});
        const QString board = static_cast<BoardTileView*>(f.canvas->cardView(tileId))->boardId();
        QTest::mouseClick(f.surface(), Qt::LeftButton, c.mods, f.at({60, 80}));
        EXPECT_EQ(f.store.state().currentBoardId == board, c.opens) << int(c.mods);
        if (!c.opens)
            EXPECT_TRUE(f.node(tileId)->selected);
    }
}

TEST(BoardTile, RenamingCommitsTrimsAndCancels)
{
    CardsFixture f;
    const QString tileId = f.add(NodeType::board, {0, 0});
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(tileId));
    const QString board = tile->boardId();
    auto name = [&] { return (*f.store.state().boards.find(board))->name; };

    // An edit request starts renaming, focused and fully selected.
    f.store.requestFocus(tileId);
    ASSERT_TRUE(waitUntil([&] { return tile->renaming() && tile->nameField()->hasFocus(); }, 1000));
    EXPECT_FALSE(f.store.state().focusNodeId.has_value());
    EXPECT_EQ(tile->nameField()->selectedText(), QStringLiteral("Untitled board"));
    QTest::keyClicks(tile->nameField(), QStringLiteral("  Plans  "));
    QTest::keyClick(tile->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !tile->renaming(); }, 1000));
    EXPECT_EQ(name(), QStringLiteral("Plans"));

    // Escape restores the old name.
    tile->startRenaming();
    ASSERT_TRUE(waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
    QTest::keyClicks(tile->nameField(), QStringLiteral("Other"));
    QTest::keyClick(tile->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !tile->renaming(); }, 1000));
    EXPECT_EQ(name(), QStringLiteral("Plans"));

    // Spaces only give "Untitled board".
    tile->startRenaming();
    ASSERT_TRUE(waitUntil([&] { return tile->nameField() && tile->nameField()->hasFocus(); }, 1000));
    QTest::keyClicks(tile->nameField(), QStringLiteral("   "));
    QTest::keyClick(tile->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !tile->renaming(); }, 1000));
    EXPECT_EQ(name(), QStringLiteral("Untitled board"));
    EXPECT_EQ(f.store.state().currentBoardId, f.home) << "renaming never opens the board";
}

TEST(BoardTile, ColorToolbarStaysTheSameSizeAtAnyZoom)
{
    CardsFixture f;
    const QString tileId = f.add(NodeType::board, {100, 200});
    auto* tile = static_cast<BoardTileView*>(f.canvas->cardView(tileId));
    const QString board = tile->boardId();
    tile->toggleColorToolbar();
    EXPECT_TRUE(f.node(tileId)->selected) << "opening the toolbar selects the card";
    CardToolbar* bar = tile->colorToolbar();
    ASSERT_TRUE(bar && bar->isVisible());
    std::optional<QSize> size;
    for (double zoom : {0.5, 2.0}) {
        f.canvas->setLiveViewport({0, 0, zoom});
        const QRect box = bar->contentsRect().translated(bar->pos());
        if (size)
            EXPECT_EQ(box.size(), *size);
        size = box.size();
        const double cardTop = f.canvas->toView(QPointF(100, 200)).y();
        EXPECT_NEAR(box.bottom() + 1, cardTop - CanvasView::kToolbarGap, 1) << zoom;
    }
    auto swatches = bar->findChildren<ColorSwatch*>();
    ASSERT_FALSE(swatches.isEmpty());
    QTest::mouseClick(swatches[0], Qt::LeftButton);
    EXPECT_EQ((*f.store.state().boards.find(board))->color, std::optional<QString>(swatches[0]->value()));
    EXPECT_TRUE(swatches[0]->isChecked());
    tile->toggleColorToolbar();
    EXPECT_FALSE(bar->isVisible());
}

TEST(CardDecorations, LockedCardsShowTheBadge)
{
    CardsFixture f;
    const QString id = f.add(NodeType::board, {100, 100});
    const QPoint badge = f.at({100 + 220 - 6 - 8, 100 + 6 + 8}); // the badge's centre
    QImage img = f.canvas->grab().toImage();
    const QColor before = img.pixelColor(badge);
    f.store.setNodesLocked(f.home, {id}, true);
    img = f.canvas->grab().toImage();
    // The padlock's body in muted ink at the centre, the white square around it.
    EXPECT_NE(img.pixelColor(badge), before);
    EXPECT_EQ(img.pixelColor(badge + QPoint(-6, 0)).name(), QStringLiteral("#ffffff"));
}

TEST(NoteView, FarAwayNotesLayOutInIdleTimeAndOnlyKnownSizesAreReported)
{
    CardsFixture f;
    const QString html = QStringLiteral("<p>one</p><p>two</p><p>three</p><p>four</p>");
    const QString near = f.add(NodeType::text, {0, 0}, withHtml(html));
    const QString far = f.add(NodeType::text, {20000, 20000}, withHtml(html));
    auto* a = static_cast<NoteView*>(f.canvas->cardView(near));
    auto* b = static_cast<NoteView*>(f.canvas->cardView(far));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->sizeKnown());
    // The far note may start from an estimate; the canvas completes it and then reports it.
    ASSERT_TRUE(waitUntil([&] { return b->sizeKnown() && f.node(far)->measured.has_value(); }, 2000));
    EXPECT_DOUBLE_EQ(b->cardSize().height(), a->cardSize().height());
    EXPECT_DOUBLE_EQ(f.node(far)->measured->height, a->cardSize().height());
}
