#pragma once

#include "document/records.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <span>
#include <vector>

class QPainter;
class QRectF;

// What the tool palette and the shape picker offer.
namespace pinora {

struct Tool {
    NodeType kind;
    QString label; // "Note"
    QString hint;  // the tooltip
};
// The eleven tools in their default order.
std::span<const Tool> tools();
const Tool* toolFor(NodeType kind);
const Tool* toolFor(const QString& kindName);

// Draws the icon of a kind of card (line art on a 24-unit grid) into the box: the palette's
// tools, search results and the drawing bar show the same pictures.
void paintToolIcon(QPainter& painter, NodeType kind, const QRectF& box, const QColor& color,
                   double strokeWidth = 1.75);

// One preset of the shape and line picker: a shape or a line with its first data.
struct PickerCell {
    NodeType kind = NodeType::shape;
    QString name; // "Filled square", "Dashed dot to arrow"
    ShapeData shape;
    LineData line;

    DataPatch patch() const;
    QByteArray json() const;
};
struct PickerRow {
    QString section; // "Shapes" or "Lines"
    std::vector<PickerCell> cells;
};
// Filled shapes, outlined shapes, solid lines, dashed lines.
const std::vector<PickerRow>& pickerRows();

// The shape kinds with their names, in the order the picker and toolbars show them.
struct ShapeKind {
    const char* value;
    const char* name;
};
std::span<const ShapeKind> shapeKinds();

} // namespace pinora
