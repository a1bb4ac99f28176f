#pragma once

#include <QIcon>
#include <QRectF>

class QColor;
class QPainter;

namespace pinora {

// The pictures of search: the magnifier of its button and the tile of each kind of result.
enum class SearchGlyph { Magnifier, StickyNote, Heading, Checklist, ChainLink, Paperclip, Kanban, Board };

// Line drawings on a 24-unit grid with a 2-unit stroke, scaled to the box; the board glyph filled.
void paintSearchGlyph(QPainter& painter, SearchGlyph glyph, const QRectF& box, const QColor& color);

// The magnifier as a button icon, with a disabled look.
QIcon magnifierIcon(int size);

} // namespace pinora
