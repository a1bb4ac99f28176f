#pragma once

#include "document/records.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

class QMimeData;

// The drag payload that carries a card kind, and optionally its first data, from the tool
// palette or the shape picker to the canvas.
namespace pinora {

// The kind's name ("text", "shape" ...).
inline constexpr const char* kNodeMime = "application/x-pinora-node";
// The initial data as JSON object text; present only when the card has some.
inline constexpr const char* kNodeInitMime = "application/x-pinora-node-init";
// Followed by the kind, with an empty value: while a drag is under way only the list of types
// can be relied on, so the kind travels in a type name as well.
inline constexpr const char* kNodeMarkerPrefix = "application/x-pinora-node.";

// A payload for a kind, with initial data (JSON object text) when given.
QMimeData* makeToolPayload(NodeType kind, const std::optional<QByteArray>& initJson = std::nullopt);

bool hasCardPayload(const QStringList& types);
bool hasInitialData(const QStringList& types);
// The first marker type naming a known kind.
std::optional<NodeType> kindDuringDrag(const QStringList& types);
// The kind in the payload's value, when it is a known kind.
std::optional<NodeType> kindAtDrop(const QMimeData& mime);
// The initial data, only when its text parses as a JSON object.
std::optional<DataPatch> initialDataAtDrop(const QMimeData& mime);

// The data fields a payload may carry, read from JSON object text; fields of the wrong type are
// left out. None when the text is not an object.
std::optional<DataPatch> dataPatchFromJson(const QByteArray& json);
// Shape and line data as the JSON object a payload carries.
QByteArray shapeDataJson(const ShapeData& data);
QByteArray lineDataJson(const LineData& data);

} // namespace pinora
