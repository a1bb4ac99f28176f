#include "document_fixture.h"

#include "document/card_geometry.h"
#include "document/node_factory.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct CardActions : ::testing::Test, StoreFixture {
    const State& s() const { return store.state(); }
    NodeList cards(const QString& board = {}) const { return nodesOf(s(), board.isEmpty() ? home : board); }
};

} // namespace

TEST_F(CardActions, AddNodePlacesSelectsAndFocusesTheCard)
{
    const QString first = add(NodeType::shape);
    const QString note = add(NodeType::text, {100.4, 50});
    const NodePtr n = node(note);
    EXPECT_EQ(n->position, (Point{-30, 34}));
    EXPECT_EQ(n->width, 260);
    EXPECT_FALSE(n->height.has_value());
    EXPECT_EQ(selectedIds(cards()), QStringList{note}) << "the earlier card is unselected";
    EXPECT_EQ(s().focusNodeId, note);

    // Half-way points round towards positive infinity.
    const QString shape = add(NodeType::shape, {-79.5, 15.5}, {.focus = false});
    EXPECT_EQ(node(shape)->position, (Point{-159, 0}));
    EXPECT_EQ(s().focusNodeId, note);

    const QString frame = add(NodeType::frame);
    const QString at1 = add(NodeType::text, {}, {.index = 1});
    EXPECT_EQ(idsOf(cards()), (QStringList{frame, at1, first, note, shape}));
}

TEST_F(CardActions, AddNodeMakesBoardsForBoardAndColumnCards)
{
    const QString a = add(NodeType::board), b = add(NodeType::board), c = add(NodeType::board);
    QStringList colors;
    for (const QString& card : {a, b, c})
        colors << *(*s().boards.find(childBoard(card)))->color;
    EXPECT_EQ(colors, (QStringList{"#a97cf6", "#9bd66d", "#f6d55c"}));
    const Board& child = **s().boards.find(childBoard(a));
    EXPECT_EQ(child.name, QStringLiteral("Untitled board"));
    EXPECT_EQ(child.parentBoardId, home);
    EXPECT_TRUE(s().nodesByBoard.contains(child.id));

    const QString column = add(NodeType::column);
    const Board& columnBoard = **s().boards.find(childBoard(column));
    EXPECT_EQ(columnBoard.name, QStringLiteral("New column"));
    EXPECT_TRUE(columnBoard.isColumn());
    EXPECT_FALSE(columnBoard.color.has_value());
}

TEST_F(CardActions, AddNodeOnMissingBoardReturnsAnIdAndChangesNothing)
{
    const State before = s();
    const QString id = store.addNode(QStringLiteral("nowhere"), NodeType::text, {});
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(identical(before, s()));
    EXPECT_FALSE(store.history().canUndo());
}

TEST_F(CardActions, RotateTitleTurnsTheBoxAboutItsCenter)
{
    const QString title = add(NodeType::title, {}, {.height = 60});
    const Point p = node(title)->position; // width 360, height 60
    store.rotateTitle(home, title, 90);
    NodePtr n = node(title);
    EXPECT_EQ(n->dataAs<TitleData>()->rotation, 90);
    EXPECT_EQ(n->width, 60);
    EXPECT_EQ(n->height, 360);
    EXPECT_EQ(n->position, (Point{p.x + 150, p.y - 150}));

    store.rotateTitle(home, title, -90); // sideways to sideways: only the field
    EXPECT_EQ(node(title)->width, 60);
    EXPECT_EQ(node(title)->dataAs<TitleData>()->rotation, -90);

    const NodePtr beforeNoop = node(title);
    store.rotateTitle(home, title, -90);
    EXPECT_EQ(node(title), beforeNoop);

    store.rotateTitle(home, title, 0);
    n = node(title);
    EXPECT_FALSE(n->dataAs<TitleData>()->rotation.has_value());
    EXPECT_EQ(n->position, p);

    // Without own height the missing side stays missing on the other axis.
    const QString plain = add(NodeType::title);
    store.rotateTitle(home, plain, 90);
    EXPECT_FALSE(node(plain)->width.has_value());
    EXPECT_EQ(node(plain)->height, 360);
}

TEST_F(CardActions, ImageTurnsFlipsAndHidesOnlyWithAPicture)
{
    DataPatch picture;
    picture.assetId = QStringLiteral("pic");
    const QString image = add(NodeType::image, {}, {.data = picture});
    const QString empty = add(NodeType::image);
    const State before = s();
    store.rotateImage(home, empty, 90);
    store.flipImage(home, empty, FlipDirection::horizontal);
    store.setImagesHidden(home, {empty}, true);
    EXPECT_TRUE(identical(before, s()));

    store.rotateImage(home, image, -90);
    NodePtr n = node(image);
    EXPECT_EQ(n->dataAs<ImageData>()->rotation, 270);
    EXPECT_EQ(n->width, 200);
    EXPECT_EQ(n->height, 320);
    // Turned sideways, a horizontal flip mirrors the stored vertical axis.
    store.flipImage(home, image, FlipDirection::horizontal);
    EXPECT_EQ(node(image)->dataAs<ImageData>()->flipV, true);
    EXPECT_FALSE(node(image)->dataAs<ImageData>()->flipH.has_value());
    store.rotateImage(home, image, 90);
    EXPECT_FALSE(node(image)->dataAs<ImageData>()->rotation.has_value());
    store.flipImage(home, image, FlipDirection::horizontal);
    EXPECT_EQ(node(image)->dataAs<ImageData>()->flipH, true);

    store.setImagesHidden(home, {image, empty}, true);
    EXPECT_TRUE(node(image)->dataAs<ImageData>()->hidden);
    const NodePtr hidden = node(image);
    store.setImagesHidden(home, {image}, true);
    EXPECT_EQ(node(image), hidden);
}

TEST_F(CardActions, SetLineEndKeepsTheOtherEndAndSwapsCaps)
{
    const QString line = add(NodeType::line, {132, 28}); // box (0, 12) 264 x 24: ends (12, 24) and (252, 24)
    ASSERT_EQ(node(line)->position, (Point{0, 12}));
    // Ends closer than 16 units: nothing changes.
    const NodePtr before = node(line);
    EXPECT_EQ(store.setLineEnd(home, line, LineEnd::end, {27, 24}), LineEnd::end);
    EXPECT_EQ(node(line), before);

    // A horizontal line from (100, 100) to (300, 100).
    store.setLineEnd(home, line, LineEnd::start, {100, 100});
    store.setLineEnd(home, line, LineEnd::end, {300, 100});
    NodePtr n = node(line);
    EXPECT_EQ(n->position, (Point{88, 88}));
    EXPECT_EQ(n->width, 224);
    EXPECT_EQ(n->height, 24);

    // Dragging the start past the end swaps the ends and the caps.
    EXPECT_EQ(store.setLineEnd(home, line, LineEnd::start, {400, 150}), LineEnd::end);
    n = node(line);
    const auto* data = n->dataAs<LineData>();
    EXPECT_EQ(data->startCap, QStringLiteral("arrow"));
    EXPECT_EQ(data->endCap, QStringLiteral("none"));
    EXPECT_EQ(data->diagonal, QStringLiteral("down"));
    const auto [start, end] = lineEnds(*n);
    EXPECT_EQ(start, (Point{300, 100}));
    EXPECT_EQ(end, (Point{400, 150}));

    // Upwards from the first end.
    store.setLineEnd(home, line, LineEnd::end, {500, 20});
    EXPECT_EQ(node(line)->dataAs<LineData>()->diagonal, QStringLiteral("up"));
    EXPECT_EQ(lineEnds(*node(line)).second, (Point{500, 20}));
}

TEST_F(CardActions, DeletingABoardCardTakesTheWholeSubtree)
{
    const QString card = add(NodeType::board);
    const QString child = childBoard(card);
    const QString grandCard = add(child, NodeType::board);
    const QString grandchild = childBoard(grandCard, child);
    const QString column = add(grandchild, NodeType::column);
    const QString columnBoard = childBoard(column, grandchild);
    add(columnBoard, NodeType::text);
    const QString keep = add(NodeType::text);
    store.setViewport(child, {1, 2, 1});
    store.setViewport(grandchild, {3, 4, 1});
    store.requestFocus(card);

    store.deleteNodes(home, {card});
    for (const QString& gone : {child, grandchild, columnBoard}) {
        EXPECT_FALSE(s().boards.contains(gone));
        EXPECT_FALSE(s().nodesByBoard.contains(gone));
        EXPECT_FALSE(s().viewportByBoard.contains(gone));
    }
    EXPECT_EQ(idsOf(cards()), QStringList{keep});
    EXPECT_FALSE(s().focusNodeId.has_value());

    const State before = s();
    store.deleteNodes(home, {QStringLiteral("nope")});
    EXPECT_TRUE(identical(before, s()));
}

TEST_F(CardActions, DeletingACardThatPointsAtTheRootKeepsTheRoot)
{
    // A damaged document: a board card on a child board opens the root.
    const QString card = add(NodeType::board);
    const QString child = childBoard(card);
    State damaged = s();
    NewNode request{NodeType::board, QStringLiteral("loop"), {}, 220, 112, home, t0(), {}};
    damaged.nodesByBoard =
        damaged.nodesByBoard.set(child, nodesOf(damaged, child).pushBack(*createNode(request)));
    store.replaceState(damaged);
    store.deleteNodes(home, {card});
    EXPECT_TRUE(s().boards.contains(home));
    EXPECT_TRUE(s().nodesByBoard.contains(home));
    EXPECT_FALSE(s().boards.contains(child));
}

TEST_F(CardActions, ReorderMovesGroupsAndStampsOnlyThem)
{
    const QString a = add(NodeType::text), b = add(NodeType::text), c = add(NodeType::text),
                  d = add(NodeType::text);
    ctx.tick(QStringLiteral("2024-03-05T10:00:00.000Z"));
    const State before = s();
    store.reorderNodes(home, {c, d}, StackEnd::front);
    EXPECT_TRUE(identical(before, s())) << "already in front";

    store.reorderNodes(home, {d, b}, StackEnd::back);
    EXPECT_EQ(idsOf(cards()), (QStringList{b, d, a, c}));
    EXPECT_EQ(node(b)->updatedAt, QStringLiteral("2024-03-05T10:00:00.000Z"));
    EXPECT_EQ(node(a), nodeIn(before, home, a));
    store.reorderNodes(home, {b}, StackEnd::front);
    EXPECT_EQ(idsOf(cards()), (QStringList{d, a, c, b}));
}

TEST_F(CardActions, LockingSetsAndRemovesTheFlag)
{
    const QString a = add(NodeType::text), b = add(NodeType::text);
    store.setNodesLocked(home, {a}, true);
    EXPECT_FALSE(node(a)->draggable);
    const NodePtr lockedA = node(a), unlockedB = node(b);
    store.setNodesLocked(home, {a, b}, true);
    EXPECT_EQ(node(a), lockedA) << "already locked: left alone";
    EXPECT_NE(node(b), unlockedB);
    store.setNodesLocked(home, {a, b}, false);
    EXPECT_TRUE(node(a)->draggable);
}

TEST_F(CardActions, LinkUrlDropsThePreviewAndSameUrlIsANoop)
{
    DataPatch link;
    link.url = QStringLiteral("https://a.example");
    const QString card = add(NodeType::url, {}, {.data = link});
    LinkPreview preview;
    preview.title = QStringLiteral("A");
    store.setLinkPreview(home, card, preview);
    EXPECT_TRUE(node(card)->dataAs<UrlData>()->preview.has_value());
    const auto steps = store.history().past().size();
    store.setLinkUrl(home, card, QStringLiteral("https://a.example"));
    EXPECT_EQ(store.history().past().size(), steps);
    store.setLinkUrl(home, card, QStringLiteral("https://b.example"));
    EXPECT_EQ(*node(card)->dataAs<UrlData>(), (UrlData{QStringLiteral("https://b.example"), std::nullopt}));
    // A page without a preview is stored as fetched with none, so it is not fetched again.
    store.setLinkPreview(home, card, std::nullopt);
    EXPECT_EQ(node(card)->dataAs<UrlData>()->preview,
              std::optional<std::optional<LinkPreview>>(std::in_place));
}

TEST_F(CardActions, UpdateNodeDataLaysFieldsOverAndSkipsEqualData)
{
    const QString card = add(NodeType::title);
    ctx.tick(QStringLiteral("2024-03-05T11:00:00.000Z"));
    DataPatch patch;
    patch.color = QStringLiteral("#ffffff");
    patch.align = QStringLiteral("left");
    store.updateNodeData(home, card, patch);
    NodePtr n = node(card);
    EXPECT_EQ(n->dataAs<TitleData>()->color, QStringLiteral("#ffffff"));
    EXPECT_EQ(n->dataAs<TitleData>()->fontSize, 24);
    EXPECT_EQ(n->updatedAt, QStringLiteral("2024-03-05T11:00:00.000Z"));
    store.updateNodeData(home, card, patch);
    EXPECT_EQ(node(card), n);
    patch.color = std::optional<QString>(); // back to the default ink
    store.updateNodeData(home, card, patch);
    EXPECT_FALSE(node(card)->dataAs<TitleData>()->color.has_value());
}

TEST_F(CardActions, ReplaceDrawingWithoutStrokesDeletesIt)
{
    const QString drawing = add(NodeType::drawing);
    DrawingData data;
    data.strokes = {{QStringLiteral("#2b2a27"), 4, {0, 0, 10, 10}}};
    data.naturalWidth = data.naturalHeight = 100;
    store.replaceDrawing(home, drawing, {5, 6, 100, 100}, data);
    EXPECT_EQ(node(drawing)->position, (Point{5, 6}));
    EXPECT_EQ(*node(drawing)->dataAs<DrawingData>(), data);
    store.replaceDrawing(home, drawing, {5, 6, 100, 100}, DrawingData{});
    EXPECT_EQ(node(drawing), nullptr);
}

TEST_F(CardActions, FrameSelectionWrapsTheCardsBehindEverything)
{
    const QString a = add(NodeType::shape, {80, 16});   // box (0, 0) 160 x 160
    const QString b = add(NodeType::shape, {380, 216}); // box (300, 200) 160 x 160
    const auto frame = store.frameSelection(home, {a, b});
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(idsOf(cards()), (QStringList{*frame, a, b}));
    const NodePtr f = node(*frame);
    EXPECT_EQ(cardBox(*f), (Rect{-24, -24, 508, 408}));
    EXPECT_EQ(selectedIds(cards()), QStringList{*frame});
    EXPECT_FALSE(s().focusNodeId.has_value());
    EXPECT_FALSE(store.frameSelection(home, {QStringLiteral("nope")}).has_value());

    const QString column = add(NodeType::column);
    const QString inside = add(childBoard(column), NodeType::text);
    EXPECT_FALSE(store.frameSelection(childBoard(column), {inside}).has_value());
}

TEST_F(CardActions, CardStyleCopiesAndPastesByKind)
{
    // A stand-in for the rich-text functions the application installs.
    QStringList appliedMarks;
    store.setTitleMarkFunctions({[](const QString&) { return QStringList{QStringLiteral("bold")}; },
                                 [&](const QString& html, const QStringList& marks) {
                                     appliedMarks = marks;
                                     return html + QStringLiteral("!");
                                 }});
    DataPatch look;
    look.fontSize = 40;
    look.color = QStringLiteral("#ffffff");
    look.html = QStringLiteral("<p>a</p>");
    const QString source = add(NodeType::title, {}, {.data = look});
    DataPatch plain;
    plain.html = QStringLiteral("<p>b</p>");
    const QString target = add(NodeType::title, {}, {.data = plain});
    const QString note = add(NodeType::text);
    const auto style = store.cardStyleOf(home, source);
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->marks, QStringList{QStringLiteral("bold")});
    store.applyCardStyle(home, {target, note}, *style);
    const auto* title = node(target)->dataAs<TitleData>();
    EXPECT_EQ(title->fontSize, 40);
    EXPECT_EQ(title->color, QStringLiteral("#ffffff"));
    EXPECT_EQ(title->html, QStringLiteral("<p>b</p>!")) << "the text keeps its words, takes the marks";
    EXPECT_EQ(appliedMarks, QStringList{QStringLiteral("bold")});
    EXPECT_EQ(node(note)->dataAs<TextData>()->fontSize, 15) << "another kind is left alone";

    // Drawings: one ink across all strokes, or no style at all.
    DataPatch ink;
    ink.strokes = std::vector<Stroke>{{QStringLiteral("#A97CF6"), 4, {}}, {QStringLiteral("#a97cf6"), 2, {}}};
    const QString drawn = add(NodeType::drawing, {}, {.data = ink});
    ink.strokes = std::vector<Stroke>{{QStringLiteral("#2b2a27"), 4, {}}, {QStringLiteral("#9bd66d"), 2, {}}};
    const QString mixed = add(NodeType::drawing, {}, {.data = ink});
    EXPECT_FALSE(store.cardStyleOf(home, mixed).has_value());
    store.applyCardStyle(home, {mixed}, *store.cardStyleOf(home, drawn));
    for (const Stroke& s : node(mixed)->dataAs<DrawingData>()->strokes)
        EXPECT_EQ(s.color, QStringLiteral("#A97CF6"));

    // Board cards carry their board's colour.
    const QString boardA = add(NodeType::board), boardB = add(NodeType::board);
    store.applyCardStyle(home, {boardB}, *store.cardStyleOf(home, boardA));
    EXPECT_EQ((*s().boards.find(childBoard(boardB)))->color, QStringLiteral("#a97cf6"));
    EXPECT_FALSE(store.cardStyleOf(home, add(NodeType::image)).has_value());
}

TEST_F(CardActions, BoxEditsStampTheCardOnlyWhenSomethingMoves)
{
    const QString image = add(NodeType::image);
    ctx.tick(QStringLiteral("2024-03-05T13:00:00.000Z"));
    store.updateNodePosition(home, image, {10.5, -3.5});
    EXPECT_EQ(node(image)->position, (Point{11, -3}));
    EXPECT_EQ(node(image)->updatedAt, QStringLiteral("2024-03-05T13:00:00.000Z"));
    const NodePtr placed = node(image);
    store.updateNodePosition(home, image, {11, -3});
    EXPECT_EQ(node(image), placed);

    store.cropImage(home, image, {0.1, 0.2, 0.5, 0.5}, {1, 2, 160, 100});
    NodePtr n = node(image);
    EXPECT_EQ(n->dataAs<ImageData>()->crop, (Crop{0.1, 0.2, 0.5, 0.5}));
    EXPECT_EQ(cardBox(*n), (Rect{1, 2, 160, 100}));

    store.resizeNode(home, image, {.width = std::optional<double>(), .height = std::nullopt, .position = {}});
    n = node(image);
    EXPECT_FALSE(n->width.has_value()) << "an empty inner value removes the size";
    EXPECT_EQ(n->height, 100);
}

TEST_F(CardActions, CanvasCanAddAndReplaceCards)
{
    const QString a = add(NodeType::text);
    auto replacement = std::make_shared<Node>(*node(a));
    replacement->position = {500, 500};
    auto extra = std::make_shared<Node>(*node(a));
    extra->id = QStringLiteral("extra");
    NodeChange replace;
    replace.kind = NodeChange::Kind::replace;
    replace.item = replacement;
    NodeChange insert;
    insert.kind = NodeChange::Kind::add;
    insert.item = extra;
    insert.index = 0;
    store.applyNodeChanges(home, {replace, insert});
    EXPECT_EQ(idsOf(cards()), (QStringList{QStringLiteral("extra"), a}));
    EXPECT_EQ(node(a), NodePtr(replacement));
}
