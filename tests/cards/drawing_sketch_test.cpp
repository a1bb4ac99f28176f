#include "cards/drawing/drawing_mode.h"
#include "cards/drawing/stroke_geometry.h"
#include "document/board_actions.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace pinora;
using namespace pinora::test;

namespace {

struct Sketch {
    BoardStore store;
    DrawingMode mode{store};
    QString home = store.state().rootBoardId;

    NodeList cards() const { return nodesOf(store.state(), home); }
    size_t undoSteps() const { return store.history().past().size(); }
    // A pen stroke through canvas points, drawn at zoom 1.
    void draw(const QList<QPointF>& points)
    {
        mode.beginStroke(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            mode.extendStroke(points[i], DrawingMode::kMinPointGap);
        mode.finishStroke();
    }
    QString addDrawing(Point at, double width, double height, const DrawingData& data)
    {
        return addDrawingCard(store, home, at, width, height, data);
    }
};

QList<QPainterPath::ElementType> elementTypes(const QPainterPath& path)
{
    QList<QPainterPath::ElementType> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out << path.elementAt(i).type;
    return out;
}

} // namespace

TEST(StrokeGeometry, PathFollowsTheNumberOfPoints)
{
    using E = QPainterPath::ElementType;
    struct Case {
        std::vector<double> points;
        QList<E> elements;
    };
    const Case cases[] = {
        {{}, {}},
        // One point: a zero-length segment, shown as a dot by the round cap.
        {{5, 5}, {E::MoveToElement, E::LineToElement}},
        {{0, 0, 10, 0}, {E::MoveToElement, E::LineToElement}},
        // Quadratic curves through the midpoints (each stored as a cubic), then straight on.
        {{0, 0, 10, 0, 20, 10, 30, 10},
         {E::MoveToElement, E::CurveToElement, E::CurveToDataElement, E::CurveToDataElement,
          E::CurveToElement, E::CurveToDataElement, E::CurveToDataElement, E::LineToElement}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elementTypes(strokePath(c.points)), c.elements) << c.points.size() / 2 << " points";
    // The first curve ends halfway between points 1 and 2, the path on the last point.
    const QPainterPath path = strokePath({0, 0, 10, 0, 20, 10, 30, 10});
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(15, 5));
    EXPECT_EQ(path.currentPosition(), QPointF(30, 10));
}

TEST(StrokeGeometry, PiecesOfAPathJoinWhereTheWholePathRuns)
{
    std::vector<double> points;
    for (int i = 0; i < 100; ++i)
        points.insert(points.end(), {i * 3.0, (i % 7) * 2.0});
    const QPainterPath whole = strokePath(points);
    const QPainterPath head = strokePathPart(points, 1, 40, false);
    const QPainterPath tail = strokePathPart(points, 40, 99, true);
    EXPECT_EQ(QPointF(head.elementAt(0)), QPointF(0, 0));
    EXPECT_EQ(head.currentPosition(), QPointF(tail.elementAt(0)));
    EXPECT_EQ(tail.currentPosition(), whole.currentPosition());
    EXPECT_EQ(head.elementCount() + tail.elementCount(), whole.elementCount() + 1); // one more move
    EXPECT_EQ(head.boundingRect().united(tail.boundingRect()), whole.boundingRect());
}

TEST(StrokeGeometry, DistanceToAStrokeIsToItsNearestSegmentOrItsOnlyPoint)
{
    EXPECT_DOUBLE_EQ(distanceToStroke({10, 10}, {13, 14}), 5);
    EXPECT_DOUBLE_EQ(distanceToStroke({0, 0, 100, 0, 100, 100}, {50, 7}), 7);
    EXPECT_DOUBLE_EQ(distanceToStroke({0, 0, 100, 0}, {-3, 4}), 5); // past the end: to the end point
    EXPECT_TRUE(std::isinf(distanceToStroke({}, {0, 0})));
}

TEST(DrawingSketch, AClickGivesADotThatSavesAsACardOfItsWidthPlusEightRoundedOutwards)
{
    Sketch s;
    s.mode.start();
    s.mode.beginStroke({100.34, 50.66});
    s.mode.finishStroke();
    ASSERT_EQ(s.mode.strokes().size(), 1u);
    EXPECT_EQ(s.mode.strokes()[0]->points, (std::vector<double>{100.3, 50.7}));
    EXPECT_EQ(s.mode.strokes()[0]->width, 4);

    s.mode.save();
    EXPECT_FALSE(s.mode.active());
    ASSERT_EQ(s.cards().size(), 1u);
    const NodePtr card = s.cards()[0];
    EXPECT_EQ(card->type, NodeType::drawing);
    // Bounds 94.3 .. 106.3 by 44.7 .. 56.7: 12 wide, rounded outwards to 13.
    EXPECT_EQ(card->position, (Point{94, 44}));
    EXPECT_EQ(card->width, 13);
    EXPECT_EQ(card->height, 13);
    EXPECT_TRUE(card->selected);
    const auto* data = card->dataAs<DrawingData>();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->naturalWidth, 13);
    EXPECT_EQ(data->naturalHeight, 13);
    ASSERT_EQ(data->strokes.size(), 1u);
    EXPECT_EQ(data->strokes[0].points, (std::vector<double>{6.3, 6.7}));
    EXPECT_EQ(data->strokes[0].color, "#2b2a27");
    EXPECT_EQ(s.undoSteps(), 1u);
    EXPECT_FALSE(s.store.state().focusNodeId.has_value());
}

TEST(DrawingSketch, SavingUsesTheWidestStrokeForTheMarginAndIsOneUndoStep)
{
    Sketch s;
    s.mode.start();
    s.mode.setWidth(14);
    s.draw({{0, 0}, {40, 0}});
    s.mode.setWidth(2);
    s.mode.setColor("#F28B82");
    s.draw({{10, 30}, {20, 30}});
    s.mode.save();
    ASSERT_EQ(s.cards().size(), 1u);
    const NodePtr card = s.cards()[0];
    // Margin 14 / 2 + 4 = 11 on every side of (0, 0) .. (40, 30).
    EXPECT_EQ(card->position, (Point{-11, -11}));
    EXPECT_EQ(card->width, 62);
    EXPECT_EQ(card->height, 52);
    const auto* data = card->dataAs<DrawingData>();
    EXPECT_EQ(data->strokes[1].color, "#F28B82");
    EXPECT_EQ(data->strokes[1].points, (std::vector<double>{21, 41, 31, 41}));
    EXPECT_EQ(s.undoSteps(), 1u);
    s.store.undo();
    EXPECT_TRUE(s.cards().empty());
}

TEST(DrawingSketch, CancelAndAnEmptySaveLeaveTheBoardAlone)
{
    Sketch s;
    s.mode.start();
    s.draw({{0, 0}, {30, 30}});
    s.mode.cancel();
    EXPECT_FALSE(s.mode.active());
    EXPECT_TRUE(s.mode.strokes().empty());
    s.mode.start();
    EXPECT_FALSE(s.mode.canSave());
    s.mode.save();
    EXPECT_FALSE(s.mode.active());
    EXPECT_TRUE(s.cards().empty());
    EXPECT_EQ(s.undoSteps(), 0u);
}

TEST(DrawingSketch, PointsCloserThanTheGapAreDroppedAsStored)
{
    Sketch s;
    s.mode.start();
    // At zoom 2 the gap is 0.75 canvas units; the pointer moves 0.5 units per sample.
    const double gap = DrawingMode::kMinPointGap / 2;
    s.mode.beginStroke({0, 0});
    for (int i = 1; i <= 40; ++i)
        s.mode.extendStroke({i * 0.5 + 0.04, 0.3}, gap);
    const auto points = s.mode.current()->points;
    s.mode.finishStroke();
    ASSERT_GT(points.size(), 4u);
    EXPECT_LT(points.size(), 2u * 41);
    for (size_t i = 2; i + 1 < points.size(); i += 2)
        EXPECT_GE(std::hypot(points[i] - points[i - 2], points[i + 1] - points[i - 1]), gap) << i;
}

TEST(DrawingSketch, OneEraserGestureIsOneStepOfTheSketchHistory)
{
    Sketch s;
    s.mode.start();
    s.draw({{0, 0}, {100, 0}});
    s.draw({{0, 50}, {100, 50}});
    s.draw({{0, 100}, {100, 100}});
    s.draw({{300, 300}});
    // A vertical sweep across the three lines; the dot far away stays.
    for (double y = -5; y <= 105; y += 9)
        s.mode.markNear({50, y}, DrawingMode::kEraserReach);
    EXPECT_EQ(s.mode.erasing().size(), 3u);
    s.mode.eraseMarked();
    ASSERT_EQ(s.mode.strokes().size(), 1u);
    EXPECT_EQ(s.mode.strokes()[0]->points, (std::vector<double>{300, 300}));
    EXPECT_TRUE(s.mode.erasing().empty());

    s.mode.undo();
    EXPECT_EQ(s.mode.strokes().size(), 4u);
    s.mode.redo();
    EXPECT_EQ(s.mode.strokes().size(), 1u);
    // The reach is half the width plus the extra: a 4-wide stroke is reached 8 units away.
    s.mode.markNear({300, 308}, DrawingMode::kEraserReach);
    EXPECT_EQ(s.mode.erasing().size(), 1u);
    s.mode.eraseStrokes({});
    EXPECT_TRUE(s.mode.erasing().empty());
    s.mode.markNear({300, 308.5}, DrawingMode::kEraserReach);
    EXPECT_TRUE(s.mode.erasing().empty());
}

TEST(DrawingSketch, UndoAndRedoMoveWholeStrokeLists)
{
    Sketch s;
    s.mode.start();
    EXPECT_FALSE(s.mode.canUndo());
    s.draw({{0, 0}});
    s.draw({{10, 10}});
    s.mode.undo();
    EXPECT_EQ(s.mode.strokes().size(), 1u);
    EXPECT_TRUE(s.mode.canRedo());
    // A new stroke after an undo drops what could be redone.
    s.draw({{20, 20}});
    EXPECT_FALSE(s.mode.canRedo());
    EXPECT_EQ(s.mode.strokes().size(), 2u);
    EXPECT_EQ(s.mode.strokes()[1]->points, (std::vector<double>{20, 20}));
}

TEST(DrawingSketch, EditingAScaledCardShowsItsStrokesScaledAndSavesThemAtTheNewSize)
{
    Sketch s;
    DrawingData data;
    data.naturalWidth = 100;
    data.naturalHeight = 50;
    data.strokes = {makeStroke({10, 10, 90, 40}, 3)};
    // Twice its natural size.
    const QString id = s.addDrawing({10, 20}, 200, 100, data);
    const size_t before = s.undoSteps();

    s.mode.edit(s.home, id);
    ASSERT_TRUE(s.mode.active());
    ASSERT_TRUE(s.mode.editing());
    EXPECT_EQ(*s.mode.editing(), (DrawingTarget{s.home, id}));
    ASSERT_EQ(s.mode.strokes().size(), 1u);
    EXPECT_EQ(s.mode.strokes()[0]->width, 6);
    EXPECT_EQ(s.mode.strokes()[0]->points, (std::vector<double>{30, 40, 190, 100}));
    EXPECT_TRUE(s.mode.canSave());

    s.mode.save();
    const auto found = findNode(s.store.state(), s.home, id);
    ASSERT_TRUE(found);
    const NodePtr card = found->node;
    // Bounds (30, 40) .. (190, 100) grown by 6 / 2 + 4.
    EXPECT_EQ(card->position, (Point{23, 33}));
    EXPECT_EQ(card->width, 174);
    EXPECT_EQ(card->height, 74);
    const auto* saved = card->dataAs<DrawingData>();
    EXPECT_EQ(saved->naturalWidth, 174);
    EXPECT_EQ(saved->naturalHeight, 74);
    EXPECT_EQ(saved->strokes[0].width, 6);
    EXPECT_EQ(saved->strokes[0].points, (std::vector<double>{7, 7, 167, 67}));
    EXPECT_TRUE(card->selected);
    EXPECT_EQ(s.cards().size(), 1u);
    EXPECT_EQ(s.undoSteps(), before + 1);
}

TEST(DrawingSketch, SavingAnEditedCardWithEveryStrokeErasedDeletesItInOneStep)
{
    Sketch s;
    DrawingData data;
    data.naturalWidth = 50;
    data.naturalHeight = 50;
    data.strokes = {makeStroke({10, 10, 40, 40}), makeStroke({10, 40, 40, 10})};
    const QString id = s.addDrawing({0, 0}, 50, 50, data);
    const size_t before = s.undoSteps();
    s.mode.edit(s.home, id);
    s.mode.eraseStrokes({0, 1});
    EXPECT_TRUE(s.mode.strokes().empty());
    EXPECT_TRUE(s.mode.canSave());
    s.mode.save();
    EXPECT_TRUE(s.cards().empty());
    EXPECT_EQ(s.undoSteps(), before + 1);
    s.store.undo();
    EXPECT_EQ(s.cards().size(), 1u);
}

TEST(DrawingSketch, EditDoesNothingForAMissingCardOrAnotherKind)
{
    Sketch s;
    AddNodeOptions o;
    o.focus = false;
    const QString note = s.store.addNode(s.home, NodeType::text, {0, 0}, o);
    s.mode.edit(s.home, note);
    EXPECT_FALSE(s.mode.active());
    s.mode.edit(s.home, QStringLiteral("missing"));
    EXPECT_FALSE(s.mode.active());
}

TEST(DrawingSketch, SwitchingBoardsDiscardsTheSketch)
{
    Sketch s;
    AddNodeOptions o;
    o.focus = false;
    const QString tile = s.store.addNode(s.home, NodeType::board, {0, 0}, o);
    const QString other = s.cards()[0]->dataAs<BoardData>()->boardId;
    s.mode.start();
    s.draw({{0, 0}, {20, 20}});
    QSignalSpy ended(&s.mode, &DrawingMode::activeChanged);
    s.store.switchBoard(other);
    EXPECT_FALSE(s.mode.active());
    EXPECT_TRUE(s.mode.strokes().empty());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(s.cards().size(), 1u) << tile.toStdString();
    EXPECT_TRUE(nodesOf(s.store.state(), other).empty());
}

TEST(DrawingSketch, PenSettingsOutliveASketchButEachStartsWithThePen)
{
    Sketch s;
    s.mode.start();
    s.mode.setColor("#2f56b5");
    s.mode.setWidth(8);
    s.mode.setTool(DrawingTool::eraser);
    s.mode.cancel();
    s.mode.start();
    EXPECT_EQ(s.mode.tool(), DrawingTool::pen);
    EXPECT_EQ(s.mode.color(), "#2f56b5");
    EXPECT_EQ(s.mode.width(), 8);
    s.draw({{0, 0}});
    EXPECT_EQ(s.mode.strokes()[0]->color, "#2f56b5");
    EXPECT_EQ(s.mode.strokes()[0]->width, 8);
}

TEST(DrawingSketch, StartingClearsTheSelection)
{
    Sketch s;
    AddNodeOptions o;
    o.focus = false;
    s.store.addNode(s.home, NodeType::text, {0, 0}, o);
    ASSERT_TRUE(s.cards()[0]->selected);
    s.mode.start();
    EXPECT_FALSE(s.cards()[0]->selected);
}

TEST(DrawingSketch, StrokesOfACardThatWentWhileEditingBecomeANewCard)
{
    Sketch s;
    DrawingData data;
    data.naturalWidth = 50;
    data.naturalHeight = 50;
    data.strokes = {makeStroke({10, 10, 40, 40})};
    const QString id = s.addDrawing({0, 0}, 50, 50, data);
    s.mode.edit(s.home, id);
    s.draw({{100, 100}, {120, 100}});
    s.store.deleteNodes(s.home, {id});
    s.mode.save();
    ASSERT_EQ(s.cards().size(), 1u);
    const NodePtr card = s.cards()[0];
    EXPECT_NE(card->id, id);
    EXPECT_EQ(card->dataAs<DrawingData>()->strokes.size(), 2u);
    EXPECT_EQ(card->position, (Point{4, 4}));
}
