#pragma once

#include "cards/shell/card_shell.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

namespace pinora {

// Empty image and file cards: a tinted drop zone with a dashed border, a button in the middle and
// "or drop one here" 8 px under it.

// Where the button widget goes (its size includes shadowRoom on every side), so the button and
// the hint are centred together.
QPointF emptyCardButtonPos(const QSizeF& card, const QSize& button, int shadowRoom);

// Paints the body: shadow and selection ring as the shell's state says, the dashed border and,
// while files are dragged over it, an accent border over a 5 % accent fill; the hint under the
// button, whose bottom edge (without shadow room) is buttonBottom.
void paintEmptyCard(QPainter& painter, const QRectF& box, const CardShell::State& state, bool fileDragOver,
                    double buttonBottom);

} // namespace pinora
