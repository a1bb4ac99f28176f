#include "document/card_geometry.h"
#include "document/node_factory.h"
#include "document/node_types.h"
#include "document/palette.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace pinora;

namespace {

NodePtr make(NodeType type, double width, std::optional<double> height, std::optional<DataPatch> data = {},
             std::optional<QString> boardId = {})
{
    NewNode request{type, QStringLiteral("n1"), {10, 20}, width, height, boardId, QStringLiteral("T"), data};
    auto made = createNode(request);
    EXPECT_TRUE(made.has_value());
    return made.value_or(nullptr);
}

} // namespace

TEST(CreateNode, FillsDefaultsAndLaysGivenDataOver)
{
    const NodePtr note = make(NodeType::text, 260, std::nullopt);
    EXPECT_EQ(*note->dataAs<TextData>(), (TextData{QString(), 15, std::nullopt}));
    EXPECT_FALSE(note->height.has_value());
    EXPECT_EQ(note->createdAt, QStringLiteral("T"));
    EXPECT_EQ(note->updatedAt, QStringLiteral("T"));
    EXPECT_FALSE(note->selected);

    DataPatch patch;
    patch.fontSize = 18;
    patch.background = QStringLiteral("#e9dffc");
    patch.url = QStringLiteral("ignored: notes have no url");
    const NodePtr styled = make(NodeType::text, 260, std::nullopt, patch);
    EXPECT_EQ(styled->dataAs<TextData>()->fontSize, 18);
    EXPECT_EQ(styled->dataAs<TextData>()->background, QStringLiteral("#e9dffc"));

    const NodePtr shapeNode = make(NodeType::shape, 160, 160);
    const auto* shape = shapeNode->dataAs<ShapeData>();
    EXPECT_EQ(shape->fill, QStringLiteral("#2b2a27"));
    EXPECT_FALSE(shape->stroke.has_value());
    const NodePtr lineNode = make(NodeType::line, 264, 24);
    const auto* line = lineNode->dataAs<LineData>();
    EXPECT_EQ(line->startCap, QStringLiteral("none"));
    EXPECT_EQ(line->endCap, QStringLiteral("arrow"));
    EXPECT_EQ(line->diagonal, QStringLiteral("down"));
}

TEST(CreateNode, TodoAlwaysHasAnItem)
{
    DataPatch empty;
    empty.items = std::vector<TodoItem>{};
    const NodePtr todoNode = make(NodeType::todo, 260, std::nullopt, empty);
    const auto* todo = todoNode->dataAs<TodoData>();
    ASSERT_EQ(todo->items.size(), 1u);
    EXPECT_EQ(todo->items[0].text, QString());
    EXPECT_FALSE(todo->items[0].done);
    EXPECT_EQ(todo->items[0].id.size(), 36);

    DataPatch given;
    given.items = std::vector<TodoItem>{{QStringLiteral("a"), QStringLiteral("milk"), true}};
    EXPECT_EQ(make(NodeType::todo, 260, std::nullopt, given)->dataAs<TodoData>()->items, *given.items);
}

TEST(CreateNode, DrawingNaturalSizeFollowsTheCard)
{
    const NodePtr squareNode = make(NodeType::drawing, 200, 200);
    const auto* square = squareNode->dataAs<DrawingData>();
    EXPECT_EQ(square->naturalWidth, 200);
    EXPECT_EQ(square->naturalHeight, 200);
    const NodePtr widthOnlyNode = make(NodeType::drawing, 150, std::nullopt);
    const auto* widthOnly = widthOnlyNode->dataAs<DrawingData>();
    EXPECT_EQ(widthOnly->naturalWidth, 150);
    EXPECT_EQ(widthOnly->naturalHeight, 150);
    DataPatch natural;
    natural.naturalHeight = 90;
    EXPECT_EQ(make(NodeType::drawing, 150, std::nullopt, natural)->dataAs<DrawingData>()->naturalHeight, 90);
}

TEST(CreateNode, BoardAndColumnCardsNeedTheirBoard)
{
    NewNode request{NodeType::board, QStringLiteral("n"), {}, 220, 112,
                    std::nullopt,    QStringLiteral("T"), {}};
    EXPECT_EQ(createNode(request).error(), QStringLiteral("A board card needs the id of the board it opens"));
    request.type = NodeType::column;
    EXPECT_EQ(createNode(request).error(),
              QStringLiteral("A column card needs the id of the board it shows"));
    request.boardId = QStringLiteral("b");
    DataPatch other;
    other.collapsed = true;
    request.data = other;
    EXPECT_EQ(*createNode(request).value()->dataAs<ColumnData>(),
              (ColumnData{QStringLiteral("b"), std::nullopt}));
}

TEST(Ids, AreLowerCaseVersionFourUuidsAndTimestampsHaveMilliseconds)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString a = newId(), b = newId();
    EXPECT_TRUE(uuid.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    EXPECT_TRUE(iso.match(nowTimestamp()).hasMatch()) << nowTimestamp().toStdString();
    EXPECT_TRUE(uuid.match(newTodoItem(QStringLiteral("x")).id).hasMatch());
}

TEST(CardBox, FallsBackFromOwnToLaidOutToDefaultSize)
{
    Node n;
    n.type = NodeType::text;
    n.position = {5, 6};
    EXPECT_EQ(cardBox(n), (Rect{5, 6, 260, 80})); // no default height: 80
    n.type = NodeType::image;
    EXPECT_EQ(cardBox(n), (Rect{5, 6, 320, 200}));
    n.measured = Size{100, 50};
    EXPECT_EQ(cardBox(n), (Rect{5, 6, 100, 50}));
    n.width = 30;
    EXPECT_EQ(cardBox(n), (Rect{5, 6, 30, 50}));

    auto at = [](double x, double y, double w, double h) {
        auto p = std::make_shared<Node>();
        p->type = NodeType::shape;
        p->position = {x, y};
        p->width = w;
        p->height = h;
        return NodePtr(p);
    };
    const std::vector<NodePtr> cards{at(0, 0, 10, 10), at(-5, 20, 10, 30)};
    EXPECT_EQ(boundsOf(cards), (Rect{-5, 0, 15, 50}));
    EXPECT_FALSE(boundsOf({}).has_value());
}

TEST(StripNode, DropsOnlyWhatTheCanvasAdded)
{
    auto n = std::make_shared<Node>();
    n->id = QStringLiteral("a");
    n->selected = true;
    n->dragging = true;
    n->measured = Size{1, 2};
    n->resizing = false;
    n->draggable = false;
    const NodePtr stripped = stripNode(n);
    EXPECT_FALSE(hasTransientFields(*stripped));
    EXPECT_FALSE(stripped->draggable);
    EXPECT_TRUE(n->selected) << "the original record must not change";
    EXPECT_EQ(stripNode(stripped), stripped) << "a clean record is shared, not copied";
}

TEST(AssetIds, CoverPicturesFilesAndPreviews)
{
    Node image;
    image.type = NodeType::image;
    ImageData picture;
    picture.assetId = QStringLiteral("pic");
    image.data = std::make_shared<const NodeData>(picture);
    EXPECT_EQ(assetIdsOf(image), QStringList{QStringLiteral("pic")});
    Node link;
    link.type = NodeType::url;
    LinkPreview preview;
    preview.faviconAssetId = QStringLiteral("fav");
    link.data = std::make_shared<const NodeData>(UrlData{QStringLiteral("u"), preview});
    EXPECT_EQ(assetIdsOf(link), QStringList{QStringLiteral("fav")});
    Node file;
    file.type = NodeType::file;
    file.data = std::make_shared<const NodeData>(FileData{});
    EXPECT_TRUE(assetIdsOf(file).isEmpty());
}

TEST(Palette, PickBoardColorTakesTheLeastUsed)
{
    EXPECT_EQ(pickBoardColor({}), QStringLiteral("#a97cf6"));
    EXPECT_EQ(pickBoardColor({"#a97cf6", "#9bd66d", "#A97CF6"}), QStringLiteral("#f6d55c"));
    std::vector<QString> all;
    for (const NamedColor& c : boardColors())
        all.push_back(QString::fromLatin1(c.value));
    all.push_back(QStringLiteral("#a97cf6"));
    EXPECT_EQ(pickBoardColor(all), QStringLiteral("#9bd66d"));
    EXPECT_EQ(boardColors().size(), 7u);
    EXPECT_EQ(QString::fromLatin1(penColors().back().value), QStringLiteral("#ffffff"));
}

TEST(Palette, ContrastInkAndMixing)
{
    struct Case {
        const char* background;
        const char* ink;
    } cases[] = {{"#ffffff", "#2b2a27"}, {"2B2A27", "#ffffff"},       {"#2f56b5", "#ffffff"},
                 {"#f6d55c", "#2b2a27"}, {"not a colour", "#2b2a27"}, {"#12345", "#2b2a27"}};
    for (const Case& c : cases)
        EXPECT_EQ(contrastInk(QString::fromLatin1(c.background)), QString::fromLatin1(c.ink)) << c.background;

    EXPECT_EQ(mixColors(QStringLiteral("#000000"), QStringLiteral("#ffffff"), 0.5),
              QStringLiteral("#808080"));
    EXPECT_EQ(mixColors(QStringLiteral("nope"), QStringLiteral("#ffffff"), 0.5), QStringLiteral("nope"));
    // Lavender tint: each channel 80% of the way to white, rounded half up.
    EXPECT_EQ(boardTint(QStringLiteral("#a97cf6")), QStringLiteral("#eee5fd"));
}

TEST(Palette, StepFontSize)
{
    struct Case {
        double from;
        StepDirection direction;
        double to;
    } cases[] = {{32, StepDirection::Up, 32}, {13, StepDirection::Down, 12}, {12, StepDirection::Down, 12},
                 {17, StepDirection::Up, 18}, {15, StepDirection::Up, 16},   {100, StepDirection::Down, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(stepFontSize(c.from, c.direction, noteFontSteps()), c.to) << c.from;
}

TEST(TypeTraits, SidewaysTitleSwapsItsMinimum)
{
    Node title;
    title.type = NodeType::title;
    TitleData data;
    data.rotation = 90;
    title.data = std::make_shared<const NodeData>(data);
    EXPECT_EQ(minGroupSize(title), (Size{0, 140}));
    EXPECT_FALSE(typeTraits(NodeType::line).snapTarget);
    EXPECT_EQ(nodeTypeFromName(QStringLiteral("drawing")), NodeType::drawing);
    EXPECT_EQ(nodeTypeName(NodeType::url), QStringLiteral("url"));
    EXPECT_FALSE(nodeTypeFromName(QStringLiteral("Note")).has_value());
}
