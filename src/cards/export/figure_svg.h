#pragma once

#include "document/records.h"

#include <QByteArray>

namespace pinora {

// A shape, line or drawing card as an SVG picture of its box, drawn by the same figure code as
// the card on the canvas; empty for other kinds.
QByteArray figureSvg(const Node& node);

} // namespace pinora
