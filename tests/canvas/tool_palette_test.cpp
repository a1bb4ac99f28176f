#include "canvas/palette/shape_picker.h"
#include "canvas/palette/tool_palette.h"
#include "canvas/palette/tool_payload.h"
#include "canvas/palette/tools.h"
#include "canvas_fixture.h"
#include "common/test_util.h"
#include "document/node_types.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace pinora;
using namespace pinora::test;

namespace {

// A canvas with its palette; the canvas widget is the window.
struct PaletteFixture : CanvasFixture {
    SettingsStore settings;
    std::unique_ptr<ToolPalette> palette;

    PaletteFixture()
    {
        palette = std::make_unique<ToolPalette>(store, settings, *canvas, canvas.get());
        palette->setRandomSource([] { return 0.5; }); // no offset
        QApplication::processEvents();
    }
    ~PaletteFixture() { palette.reset(); }

    ToolButton* tool(NodeType k) const { return palette->toolButton(k); }
    NodeList cards() const { return nodesOf(store.state(), store.state().currentBoardId); }
};

// A drag of the payload over a widget at a local point: enter and move, then drop or leave.
// Tool buttons get the events directly, as a real drag delivers them to the widget under the
// pointer; the canvas gets them through the application, which routes them to its viewport.
struct DragOver {
    QWidget* target;
    QMimeData* mime;
    bool direct = true;
    void send(QEvent& e) const
    {
        if (direct)
            static_cast<QObject*>(target)->event(&e);
        else
            QApplication::sendEvent(target, &e);
    }
    bool enter(QPoint at)
    {
        QDragEnterEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        send(e);
        QDragMoveEvent m(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        send(m);
        return m.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent e;
        send(e);
    }
    void drop(QPoint at)
    {
        QDropEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        send(e);
    }
};

QStringList names(const QList<NodeType>& order)
{
    QStringList out;
    for (NodeType k : order)
        out << nodeTypeName(k);
    return out;
}

} // namespace

TEST(ToolPalette, ToolsCarryTheirLabelsHintsAndNamesInTheSettingsOrder)
{
    PaletteFixture f;
    EXPECT_EQ(f.palette->accessibleName(), QStringLiteral("Add to board"));
    EXPECT_EQ(names(f.palette->order()), Settings::defaultToolOrder());
    EXPECT_EQ(f.tool(NodeType::text)->accessibleName(), QStringLiteral("Add Note"));
    EXPECT_EQ(f.tool(NodeType::todo)->toolTip(), QStringLiteral("Drag onto the board to add a checklist"));
    EXPECT_EQ(f.tool(NodeType::drawing)->text(), QStringLiteral("Draw"));
    EXPECT_EQ(f.tool(NodeType::line), nullptr); // lines come from the picker
    EXPECT_EQ(f.tool(NodeType::text)->size(), ToolPalette::kLabelledSize);

    // A new order from the settings lays the tools out again, each below the previous one.
    SettingsPatch p;
    p.toolbarOrder = QStringList{QStringLiteral("shape"), QStringLiteral("text")} +
                     Settings::defaultToolOrder().mid(1, 8) + QStringList{QStringLiteral("drawing")};
    p.toolbarOrder->removeAll(QStringLiteral("shape"));
    p.toolbarOrder->prepend(QStringLiteral("shape"));
    f.settings.update(p);
    EXPECT_EQ(names(f.palette->order()), *p.toolbarOrder);
    EXPECT_LT(f.tool(NodeType::shape)->y(), f.tool(NodeType::text)->y());

    SettingsPatch icons;
    icons.toolbarIconsOnly = true;
    f.settings.update(icons);
    EXPECT_EQ(f.tool(NodeType::text)->size(), ToolPalette::kIconOnlySize);
}

TEST(ToolPalette, PlacementFollowsTheToolbarPosition)
{
    PaletteFixture f; // the window is 800 x 600
    struct Case {
        const char* position;
        int left, top; // -1: centred on that axis
        bool vertical;
    };
    const Case cases[] = {
        {"left", 16, -1, true}, {"right", -1, -1, true}, {"top", -1, 56, false}, {"bottom", -1, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        SettingsPatch p;
        p.toolbarPosition = QString::fromLatin1(c.position);
        f.settings.update(p);
        const QRect panel = f.palette->panelRect().translated(f.palette->pos());
        if (c.vertical) {
            EXPECT_NEAR(panel.center().y(), 300, 1);
            EXPECT_GT(f.tool(NodeType::todo)->y(), f.tool(NodeType::text)->y());
        } else {
            EXPECT_NEAR(panel.center().x(), 400, 1);
            EXPECT_GT(f.tool(NodeType::todo)->x(), f.tool(NodeType::text)->x());
        }
        if (QLatin1String(c.position) == QLatin1String("left"))
            EXPECT_EQ(panel.left(), 16);
        if (QLatin1String(c.position) == QLatin1String("right"))
            EXPECT_EQ(800 - panel.right() - 1, 16);
        if (QLatin1String(c.position) == QLatin1String("top"))
            EXPECT_EQ(panel.top(), 56);
        if (QLatin1String(c.position) == QLatin1String("bottom"))
            EXPECT_EQ(600 - panel.bottom() - 1, 16);
        // Panel: 6 px padding around the tools.
        EXPECT_EQ(f.tool(f.palette->order().first())->geometry().topLeft() + f.palette->pos(),
                  panel.topLeft() + QPoint(6, 6));
    }
}

TEST(ToolPalette, ReorderingByDragFollowsTheInsertionRules)
{
    PaletteFixture f;
    std::unique_ptr<QMimeData> note(makeToolPayload(NodeType::text));
    const int h = ToolPalette::kLabelledSize.height();

    // Note onto the lower half of To-do: the marker sits above Title, the drop moves Note there.
    DragOver overTodo{f.tool(NodeType::todo), note.get()};
    EXPECT_TRUE(overTodo.enter({20, h - 5}));
    ASSERT_TRUE(f.palette->marker().has_value());
    EXPECT_EQ(f.palette->marker()->before, NodeType::title);
    overTodo.drop({20, h - 5});
    EXPECT_FALSE(f.palette->marker().has_value());
    EXPECT_EQ(f.settings.settings().toolbarOrder.mid(0, 3),
              (QStringList{QStringLiteral("todo"), QStringLiteral("text"), QStringLiteral("title")}));

    // Onto its own button, or the first half of the tool right after it: no marker, no change.
    const QStringList before = f.settings.settings().toolbarOrder;
    DragOver overSelf{f.tool(NodeType::text), note.get()};
    EXPECT_FALSE(overSelf.enter({20, 5}));
    EXPECT_FALSE(overSelf.enter({20, h - 5}));
    EXPECT_FALSE(f.palette->marker().has_value());
    overSelf.drop({20, 5});
    DragOver overNext{f.tool(NodeType::title), note.get()};
    EXPECT_FALSE(overNext.enter({20, 5}));
    overNext.drop({20, 5});
    EXPECT_EQ(f.settings.settings().toolbarOrder, before);
    EXPECT_EQ(f.cards().size(), 0u);

    // A picker cell (it carries initial data) never shows a marker.
    const PickerCell& cell = pickerRows()[0].cells[0];
    std::unique_ptr<QMimeData> cellPayload(makeToolPayload(cell.kind, cell.json()));
    DragOver cellOverTodo{f.tool(NodeType::todo), cellPayload.get()};
    EXPECT_FALSE(cellOverTodo.enter({20, 5}));
    EXPECT_FALSE(f.palette->marker().has_value());

    // The lower half of the last tool inserts at the end: the marker is on its trailing edge.
    DragOver overDraw{f.tool(NodeType::drawing), note.get()};
    EXPECT_TRUE(overDraw.enter({20, h - 5}));
    EXPECT_EQ(f.palette->marker(), ToolInsertion{std::nullopt});

    // Leaving hides the marker after 60 ms unless another tool is entered first.
    overDraw.leave();
    DragOver overFile{f.tool(NodeType::file), note.get()};
    EXPECT_TRUE(overFile.enter({20, 5}));
    spin(100);
    EXPECT_EQ(f.palette->marker(), ToolInsertion{NodeType::file});
    overFile.leave();
    EXPECT_TRUE(f.palette->marker().has_value());
    EXPECT_TRUE(waitUntil([&] { return !f.palette->marker().has_value(); }, 1000));
    EXPECT_TRUE(overFile.enter({20, 5}));
    overFile.drop({20, 5});
    EXPECT_EQ(f.settings.settings().toolbarOrder.last(), QStringLiteral("drawing"));
    EXPECT_EQ(f.settings.settings().toolbarOrder.indexOf(QStringLiteral("text")) + 1,
              f.settings.settings().toolbarOrder.indexOf(QStringLiteral("file")));
}

TEST(ToolPalette, ReorderInRowsUsesTheLeftHalf)
{
    PaletteFixture f;
    SettingsPatch p;
    p.toolbarPosition = QStringLiteral("bottom");
    f.settings.update(p);
    std::unique_ptr<QMimeData> frame(makeToolPayload(NodeType::frame));
    DragOver overNote{f.tool(NodeType::text), frame.get()};
    EXPECT_TRUE(overNote.enter({5, 40})); // left half, low on the button
    overNote.drop({5, 40});
    EXPECT_EQ(f.settings.settings().toolbarOrder.first(), QStringLiteral("frame"));
}

TEST(ToolPalette, KindsWithoutAViewAreNotOfferedAndKeepTheirPlaceInTheOrder)
{
    PaletteFixture f;
    f.registry.registerView(NodeType::url, {});
    f.registry.registerView(NodeType::line, {});
    f.palette->setCreatable([&](NodeType kind) { return f.registry.has(kind); });
    EXPECT_FALSE(f.palette->order().contains(NodeType::url));
    EXPECT_EQ(f.palette->order().size(), 10);
    EXPECT_FALSE(f.tool(NodeType::url)->isVisible());
    EXPECT_FALSE(f.palette->picker()->cellButton(QStringLiteral("Solid arrow"))->isEnabled());
    EXPECT_TRUE(f.palette->picker()->cellButton(QStringLiteral("Filled circle"))->isEnabled());

    // Note onto the lower half of Image goes before File, the next tool shown; Link, hidden
    // between them, stays where it was in the saved order.
    std::unique_ptr<QMimeData> note(makeToolPayload(NodeType::text));
    DragOver overImage{f.tool(NodeType::image), note.get()};
    EXPECT_TRUE(overImage.enter({20, ToolPalette::kLabelledSize.height() - 5}));
    overImage.drop({20, ToolPalette::kLabelledSize.height() - 5});
    EXPECT_EQ(f.settings.settings().toolbarOrder.mid(0, 6),
              (QStringList{"todo", "title", "image", "url", "text", "file"}));

    // The canvas refuses a Link payload: the drag is not taken and nothing is made.
    std::unique_ptr<QMimeData> link(makeToolPayload(NodeType::url));
    DragOver onCanvas{f.surface(), link.get(), false};
    EXPECT_FALSE(onCanvas.enter({300, 300}));
    onCanvas.drop({300, 300});
    EXPECT_EQ(f.cards().size(), 0u);
}

TEST(ToolPalette, ClickingAToolAddsItsCardAroundTheMiddleOfTheWindow)
{
    PaletteFixture f;
    f.canvas->setLiveViewport({100, -50, 2});
    // Random 0.75 each axis: +40 screen pixels, so the window point (440, 340).
    f.palette->setRandomSource([] { return 0.75; });
    QTest::mouseClick(f.tool(NodeType::text), Qt::LeftButton);
    ASSERT_EQ(f.cards().size(), 1u);
    const NodePtr n = f.cards()[0];
    EXPECT_EQ(n->type, NodeType::text);
    EXPECT_TRUE(n->selected);
    // Canvas point ((440 - 100) / 2, (340 + 50) / 2) = (170, 195); the card is centred on it
    // horizontally with its top 16 above.
    EXPECT_DOUBLE_EQ(n->position.x + defaultSize(NodeType::text).width / 2, 170);
    EXPECT_DOUBLE_EQ(n->position.y, 195 - 16);

    // The random offset spans -80 to +80 screen pixels.
    f.palette->setRandomSource([] { return 0.0; });
    EXPECT_EQ(f.palette->clickToAddPoint(), f.canvas->toCanvas(QPointF(320, 220)));

    // Draw starts drawing mode and adds nothing; drawing mode hides the palette.
    QSignalSpy drawing(f.palette.get(), &ToolPalette::drawingRequested);
    QTest::mouseClick(f.tool(NodeType::drawing), Qt::LeftButton);
    EXPECT_EQ(drawing.count(), 1);
    EXPECT_EQ(f.cards().size(), 1u);
    f.palette->setDrawingActive(true);
    EXPECT_FALSE(f.palette->isVisible());
    f.palette->setDrawingActive(false);
    EXPECT_TRUE(f.palette->isVisible());
}

TEST(ToolPalette, ThePickerOpensBesideThePaletteAndClosesOnEscapeAndOutsidePresses)
{
    PaletteFixture f;
    ToolButton* shape = f.tool(NodeType::shape);
    QTest::mouseClick(shape, Qt::LeftButton);
    ASSERT_TRUE(f.palette->pickerOpen());
    EXPECT_EQ(f.cards().size(), 0u);
    ShapePicker* picker = f.palette->picker();
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Shapes and lines"));
    const QRect palette = f.palette->panelRect().translated(f.palette->pos());
    const QRect box = picker->panelRect().translated(picker->pos());
    EXPECT_EQ(box.left() - palette.right() - 1, 8);
    EXPECT_EQ(box.top(), palette.top());

    // Clicking the Shape tool again closes it; a third click opens it.
    QTest::mouseClick(shape, Qt::LeftButton);
    EXPECT_FALSE(f.palette->pickerOpen());
    QTest::mouseClick(shape, Qt::LeftButton);
    ASSERT_TRUE(f.palette->pickerOpen());

    // Escape closes it and is consumed: the canvas never sees it.
    bool canvasSawEscape = false;
    struct Watch : QObject {
        bool* seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                *seen = true;
            return false;
        }
    } watch;
    watch.seen = &canvasSawEscape;
    f.canvas->installEventFilter(&watch);
    QTest::keyClick(f.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.palette->pickerOpen());
    EXPECT_FALSE(canvasSawEscape);

    // A press inside the picker keeps it; a press on the canvas closes it.
    QTest::mouseClick(shape, Qt::LeftButton);
    QTest::mousePress(picker, Qt::LeftButton, {},
                      QPoint(picker->panelRect().left() + 3, picker->panelRect().top() + 3));
    EXPECT_TRUE(f.palette->pickerOpen());
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, QPoint(600, 500));
    EXPECT_FALSE(f.palette->pickerOpen());

    // With the palette at the top, the picker opens below it, centred.
    SettingsPatch p;
    p.toolbarPosition = QStringLiteral("top");
    f.settings.update(p);
    QTest::mouseClick(shape, Qt::LeftButton);
    const QRect topPalette = f.palette->panelRect().translated(f.palette->pos());
    const QRect below = picker->panelRect().translated(picker->pos());
    EXPECT_EQ(below.top() - topPalette.bottom() - 1, 8);
    EXPECT_NEAR(below.center().x(), topPalette.center().x(), 1);
}

TEST(ToolPalette, PickerCellsAddTheirPresets)
{
    PaletteFixture f;
    QTest::mouseClick(f.tool(NodeType::shape), Qt::LeftButton);
    ShapePicker* picker = f.palette->picker();
    ASSERT_EQ(pickerRows().size(), 4u);
    for (const PickerRow& row : pickerRows())
        EXPECT_EQ(row.cells.size(), 6u);
    PickerCellButton* star = picker->cellButton(QStringLiteral("Outlined star"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->accessibleName(), QStringLiteral("Add outlined star"));
    EXPECT_EQ(star->size(), QSize(48, 36));
    ASSERT_NE(picker->cellButton(QStringLiteral("Solid open double arrow")), nullptr);
    ASSERT_NE(picker->cellButton(QStringLiteral("Filled rounded square")), nullptr);

    QTest::mouseClick(star, Qt::LeftButton);
    EXPECT_FALSE(f.palette->pickerOpen());
    ASSERT_EQ(f.cards().size(), 1u);
    const auto* d = f.cards()[0]->dataAs<ShapeData>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, QStringLiteral("star"));
    EXPECT_FALSE(d->fill.has_value());
    EXPECT_EQ(d->stroke, QStringLiteral("#2b2a27"));
    EXPECT_EQ(d->strokeWidth, 2);
}

TEST(ToolDrops, PayloadsFromThePaletteAndPickerCreateTheirCards)
{
    PaletteFixture f;
    auto drop = [&](QMimeData* mime, QPoint at) {
        DragOver d{f.surface(), mime, false};
        d.enter(at);
        d.drop(at);
    };
    // The Shape tool itself: the default filled square.
    std::unique_ptr<QMimeData> shape(makeToolPayload(NodeType::shape));
    drop(shape.get(), {300, 300});
    ASSERT_EQ(f.cards().size(), 1u);
    const auto* square = f.cards()[0]->dataAs<ShapeData>();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(*square, ShapeData{});

    // The cell Dashed dot to arrow: a dashed line with a dot at the start and an arrow at the end.
    const PickerCell* dashed = nullptr;
    for (const PickerRow& row : pickerRows())
        for (const PickerCell& c : row.cells)
            if (c.name == QLatin1String("Dashed dot to arrow"))
                dashed = &c;
    ASSERT_NE(dashed, nullptr);
    std::unique_ptr<QMimeData> line(makeToolPayload(dashed->kind, dashed->json()));
    drop(line.get(), {300, 400});
    ASSERT_EQ(f.cards().size(), 2u);
    const auto* l = f.cards()[1]->dataAs<LineData>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->dashed);
    EXPECT_EQ(l->startCap, QStringLiteral("dot"));
    EXPECT_EQ(l->endCap, QStringLiteral("arrow"));
    EXPECT_EQ(l->stroke, QStringLiteral("#2b2a27"));

    // The Draw tool creates no card.
    QSignalSpy drawing(f.canvas.get(), &CanvasView::drawingRequested);
    std::unique_ptr<QMimeData> pen(makeToolPayload(NodeType::drawing));
    drop(pen.get(), {300, 300});
    EXPECT_EQ(drawing.count(), 1);
    EXPECT_EQ(f.cards().size(), 2u);

    // Over a column, a note goes into the column at the insertion index; a frame never does.
    AddNodeOptions o;
    o.focus = false;
    const QString column = f.store.addNode(f.home, NodeType::column, {600, 100}, o);
    const QString columnBoard = nodeIn(f.store.state(), f.home, column)->dataAs<ColumnData>()->boardId;
    f.store.addNode(columnBoard, NodeType::text, {0, 0}, o);
    f.store.addNode(columnBoard, NodeType::text, {0, 0}, o);
    f.canvas->setColumnTargetResolver([&](const QPoint&, std::optional<NodeType>) {
        return std::optional<DropTarget>(DropTarget{columnBoard, column, 1});
    });
    std::unique_ptr<QMimeData> todo(makeToolPayload(NodeType::todo));
    drop(todo.get(), {650, 150});
    const NodeList inColumn = nodesOf(f.store.state(), columnBoard);
    ASSERT_EQ(inColumn.size(), 3u);
    EXPECT_EQ(inColumn[1]->type, NodeType::todo);
    std::unique_ptr<QMimeData> frame(makeToolPayload(NodeType::frame));
    const size_t onBoard = f.cards().size();
    drop(frame.get(), {650, 150});
    EXPECT_EQ(nodesOf(f.store.state(), columnBoard).size(), 3u);
    EXPECT_EQ(f.cards().size(), onBoard + 1);
    EXPECT_FALSE(f.store.state().dropTarget.has_value());
}

TEST(ToolPayload, ReadersAcceptOnlyKnownKindsAndObjectData)
{
    std::unique_ptr<QMimeData> m(
        makeToolPayload(NodeType::line, QByteArray(R"({"dashed":true,"endCap":"dot"})")));
    EXPECT_TRUE(hasCardPayload(m->formats()));
    EXPECT_TRUE(hasInitialData(m->formats()));
    EXPECT_EQ(kindDuringDrag(m->formats()), NodeType::line);
    EXPECT_TRUE(m->formats().contains(QStringLiteral("application/x-pinora-node.line")));
    EXPECT_EQ(kindAtDrop(*m), NodeType::line);
    const auto patch = initialDataAtDrop(*m);
    ASSERT_TRUE(patch.has_value());
    EXPECT_EQ(patch->dashed, true);
    EXPECT_EQ(patch->endCap, QStringLiteral("dot"));

    // Not an object: ignored. Fields of the wrong type are left out; null clears a fill.
    for (const char* bad : {"[1]", "null", "{oops", "\"text\"", ""})
        EXPECT_FALSE(dataPatchFromJson(QByteArray(bad)).has_value()) << bad;
    const auto mixed = dataPatchFromJson(R"({"strokeWidth":"4","fill":null,"shape":"star"})");
    ASSERT_TRUE(mixed.has_value());
    EXPECT_FALSE(mixed->strokeWidth.has_value());
    ASSERT_TRUE(mixed->fill.has_value());
    EXPECT_FALSE(mixed->fill->has_value());

    QMimeData unknown;
    unknown.setData(QStringLiteral("application/x-pinora-node"), "sticker");
    unknown.setData(QStringLiteral("application/x-pinora-node.sticker"), "");
    EXPECT_TRUE(hasCardPayload(unknown.formats()));
    EXPECT_FALSE(kindDuringDrag(unknown.formats()).has_value());
    EXPECT_FALSE(kindAtDrop(unknown).has_value());

    // The picker's payloads write whole numbers without a fraction.
    EXPECT_EQ(shapeDataJson(ShapeData{}),
              QByteArray(R"({"shape":"square","fill":"#2b2a27","stroke":null,"strokeWidth":2})"));
}
