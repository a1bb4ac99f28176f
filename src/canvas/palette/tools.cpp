#include "canvas/palette/tools.h"

#include "canvas/line_art.h"
#include "canvas/palette/tool_payload.h"
#include "document/node_types.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace pinora {

namespace {

const std::array<Tool, 11>& toolTable()
{
    static const std::array<Tool, 11> table = {{
        {NodeType::text, QStringLiteral("Note"), QStringLiteral("Drag onto the board to add a note")},
        {NodeType::todo, QStringLiteral("To-do"), QStringLiteral("Drag onto the board to add a checklist")},
        {NodeType::title, QStringLiteral("Title"), QStringLiteral("Drag onto the board to add a title")},
        {NodeType::image, QStringLiteral("Image"),
         QStringLiteral("Drag onto the board to add an image card")},
        {NodeType::url, QStringLiteral("Link"), QStringLiteral("Drag onto the board to add a link")},
        {NodeType::file, QStringLiteral("File"), QStringLiteral("Drag onto the board to add a file card")},
        {NodeType::board, QStringLiteral("Board"),
         QStringLiteral("Drag onto the board to add a nested board")},
        {NodeType::column, QStringLiteral("Column"),
         QStringLiteral("Drag onto the board to add a column that stacks cards")},
        {NodeType::frame, QStringLiteral("Frame"),
         QStringLiteral("Drag onto the board to add a frame around cards")},
        {NodeType::shape, QStringLiteral("Shape"),
         QStringLiteral("Click to pick a shape or line, or drag onto the board to add a square")},
        {NodeType::drawing, QStringLiteral("Draw"),
         QStringLiteral("Draw freely on the board; Save turns the strokes into a card")},
    }};
    return table;
}

constexpr std::array<ShapeKind, 6> kShapes = {{{"square", "Square"},
                                               {"rounded", "Rounded square"},
                                               {"circle", "Circle"},
                                               {"triangle", "Triangle"},
                                               {"diamond", "Diamond"},
                                               {"star", "Star"}}};

struct CapPair {
    const char* start;
    const char* end;
    const char* name;
};
constexpr std::array<CapPair, 6> kCapPairs = {{{"none", "none", "line"},
                                               {"none", "arrow", "arrow"},
                                               {"arrow", "arrow", "double arrow"},
                                               {"openArrow", "openArrow", "open double arrow"},
                                               {"dot", "arrow", "dot to arrow"},
                                               {"bar", "arrow", "bar to arrow"}}};

} // namespace

std::span<const Tool> tools()
{
    return toolTable();
}

const Tool* toolFor(NodeType kind)
{
    for (const Tool& t : toolTable())
        if (t.kind == kind)
            return &t;
    return nullptr;
}

const Tool* toolFor(const QString& kindName)
{
    const auto kind = nodeTypeFromName(kindName);
    return kind ? toolFor(*kind) : nullptr;
}

std::span<const ShapeKind> shapeKinds()
{
    return kShapes;
}

DataPatch PickerCell::patch() const
{
    DataPatch p;
    if (kind == NodeType::shape) {
        p.shape = shape.shape;
        p.fill = shape.fill;
        p.stroke = shape.stroke;
        p.strokeWidth = shape.strokeWidth;
    } else {
        p.diagonal = line.diagonal;
        p.stroke = std::optional<QString>(line.stroke);
        p.strokeWidth = line.strokeWidth;
        p.dashed = line.dashed;
        p.startCap = line.startCap;
        p.endCap = line.endCap;
    }
    return p;
}

QByteArray PickerCell::json() const
{
    return kind == NodeType::shape ? shapeDataJson(shape) : lineDataJson(line);
}

const std::vector<PickerRow>& pickerRows()
{
    static const std::vector<PickerRow> rows = [] {
        std::vector<PickerRow> out;
        for (bool filled : {true, false}) {
            PickerRow row{QStringLiteral("Shapes"), {}};
            for (const ShapeKind& s : kShapes) {
                PickerCell c;
                c.kind = NodeType::shape;
                c.name = (filled ? QStringLiteral("Filled ") : QStringLiteral("Outlined ")) +
                         QString::fromLatin1(s.name).toLower();
                c.shape.shape = QString::fromLatin1(s.value);
                if (!filled) {
                    c.shape.fill.reset();
                    c.shape.stroke = QStringLiteral("#2b2a27");
                }
                row.cells.push_back(c);
            }
            out.push_back(std::move(row));
        }
        for (bool dashed : {false, true}) {
            PickerRow row{QStringLiteral("Lines"), {}};
            for (const CapPair& pair : kCapPairs) {
                PickerCell c;
                c.kind = NodeType::line;
                c.name = (dashed ? QStringLiteral("Dashed ") : QStringLiteral("Solid ")) +
                         QString::fromLatin1(pair.name);
                c.line.startCap = QString::fromLatin1(pair.start);
                c.line.endCap = QString::fromLatin1(pair.end);
                c.line.dashed = dashed;
                row.cells.push_back(c);
            }
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

void paintToolIcon(QPainter& p, NodeType kind, const QRectF& box, const QColor& color, double strokeWidth)
{
    p.save();
    beginLineArt(p, box, color, strokeWidth);
    switch (kind) {
    case NodeType::text: { // sticky note with a turned corner
        QPainterPath note;
        note.moveTo(4, 4);
        note.lineTo(20, 4);
        note.lineTo(20, 14);
        note.lineTo(14, 20);
        note.lineTo(4, 20);
        note.closeSubpath();
        p.drawPath(note);
        p.drawPolyline(QPolygonF({{20, 14}, {14, 14}, {14, 20}}));
        break;
    }
    case NodeType::todo: // checklist
        p.drawPolyline(QPolygonF({{3.5, 7}, {5.5, 9}, {9, 5}}));
        p.drawPolyline(QPolygonF({{3.5, 16}, {5.5, 18}, {9, 14}}));
        p.drawLine(QPointF(12, 7), QPointF(21, 7));
        p.drawLine(QPointF(12, 16), QPointF(21, 16));
        break;
    case NodeType::title: // heading mark
        p.drawLine(QPointF(6, 4), QPointF(6, 20));
        p.drawLine(QPointF(18, 4), QPointF(18, 20));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case NodeType::image: // picture: frame, sun and a hill
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawEllipse(QPointF(9, 9.5), 1.8, 1.8);
        p.drawPolyline(QPolygonF({{3.5, 18}, {9.5, 13}, {13, 16}, {16, 13.5}, {20.5, 17.5}}));
        break;
    case NodeType::url: { // chain link: two links at 45 degrees
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
        break;
    }
    case NodeType::file: { // paper clip
        QPainterPath clip;
        clip.moveTo(15, 7);
        clip.lineTo(15, 16);
        clip.arcTo(QRectF(9, 13, 6, 6), 0, -180);
        clip.lineTo(9, 6);
        clip.arcTo(QRectF(9, 2, 8, 8), 180, -180);
        clip.lineTo(17, 17);
        clip.arcTo(QRectF(7, 12, 10, 10), 0, -180);
        clip.lineTo(7, 8);
        p.drawPath(clip);
        break;
    }
    case NodeType::board: { // folder
        QPainterPath folder;
        folder.moveTo(3, 6);
        folder.lineTo(9, 6);
        folder.lineTo(11, 8.5);
        folder.lineTo(21, 8.5);
        folder.lineTo(21, 19);
        folder.lineTo(3, 19);
        folder.closeSubpath();
        p.drawPath(folder);
        break;
    }
    case NodeType::column: // kanban columns
        p.drawRoundedRect(QRectF(3, 4, 5, 16), 1.5, 1.5);
        p.drawRoundedRect(QRectF(9.5, 4, 5, 11), 1.5, 1.5);
        p.drawRoundedRect(QRectF(16, 4, 5, 13.5), 1.5, 1.5);
        break;
    case NodeType::frame: // frame corners
        p.drawPolyline(QPolygonF({{4, 9}, {4, 4}, {9, 4}}));
        p.drawPolyline(QPolygonF({{15, 4}, {20, 4}, {20, 9}}));
        p.drawPolyline(QPolygonF({{20, 15}, {20, 20}, {15, 20}}));
        p.drawPolyline(QPolygonF({{9, 20}, {4, 20}, {4, 15}}));
        break;
    case NodeType::shape: // a square and a circle
        p.drawRoundedRect(QRectF(3, 3, 11, 11), 1.5, 1.5);
        p.drawEllipse(QPointF(15.5, 15.5), 5.5, 5.5);
        break;
    case NodeType::drawing: { // pencil
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(5, 15.5);
        pencil.lineTo(16, 4.5);
        pencil.lineTo(19.5, 8);
        pencil.lineTo(8.5, 19);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
        break;
    }
    case NodeType::line:
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    }
    p.restore();
}

} // namespace pinora
