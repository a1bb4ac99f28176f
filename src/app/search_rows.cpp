/*
 * Turns search hits into display rows and paints them in the result list. makeSearchRow works out
 * each hit's path, snippet, detail, kind name, glyph and tile colours once. SearchRowsModel holds
 * those rows and the index of the active one, and serves plain text for the display and
 * accessibility roles. SearchRowDelegate reads the rows straight from the model to size and paint
 * each one, tinting the active row and clipping to a path its owner supplies. A row's height
 * depends on whether it has a path line, so setRows resets the whole model rather than patching
 * rows.
 */
#include "app/search_rows.h"

#include "canvas/icons.h"
#include "canvas/palette/tools.h"
#include "canvas/theme.h"
#include "document/palette.h"
#include "search/search_hit_lines.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pinora {

namespace {

// Row layout in pixels: the path line and the gap under it, the gap between tile and text, and the
// heights of the snippet and detail lines.
constexpr int kPathLine = 16;
constexpr int kPathGap = 6;
constexpr int kTextGap = 12;
constexpr int kSnippetLine = 20;
constexpr int kDetailLine = 16;
// Side of the square icon drawn centred in the kTile tile.
constexpr double kGlyph = 18;

struct RowFonts {
    QFont path = theme::uiFont(12);
    QFont snippet = theme::uiFont(14, 500);
    QFont detail = theme::uiFont(12);
};
// Built on first use and shared by every row, so painting does not rebuild fonts.
const RowFonts& fonts()
{
    static const RowFonts f;
    return f;
}

NodeType glyphFor(const SearchHit& hit)
{
    if (hit.kind == SearchHit::Kind::board)
        return hit.isColumn() ? NodeType::column : NodeType::board;
    // A hit with no node counts as text, so the dereference in the case below only happens when
    // node is set.
    switch (hit.node ? hit.node->type : NodeType::text) {
    case NodeType::title:
    case NodeType::todo:
    case NodeType::url:
    case NodeType::file:
        return hit.node->type;
    default:
        return NodeType::text;
    }
}

// A board's tile shows the board glyph filled; every other tile its kind's line icon.
void paintGlyph(QPainter& p, NodeType kind, const QRectF& box, const QColor& color)
{
    // Every kind but board goes to the shared tool icon painter with a 2-px line.
    if (kind != NodeType::board) {
        paintToolIcon(p, kind, box, color, 2);
        return;
    }
    // save and restore keep the antialiasing, pen and brush from leaking into the row painter's
    // state.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(boardGlyphPath(box));
    p.restore();
}

// One line of text, cut with an ellipsis at the width.
void drawLine(QPainter& p, const QString& text, const QRectF& box, const QFont& font, const QColor& color)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, box.width()));
}

// The snippet's runs one after the other, matches on the accent tint, cut with an ellipsis
// where the line ends.
void drawSnippet(QPainter& p, const Snippet& snippet, const QRectF& box)
{
    const QFont& font = fonts().snippet;
    const QFontMetricsF fm(font);
    p.setFont(font);
    // Centres the ascent-to-descent block in the box; with height 20, ascent 13 and descent 3 the
    // baseline is top + (20 + 13 - 3) / 2 = top + 15.
    const double baseline = box.top() + (box.height() + fm.ascent() - fm.descent()) / 2;
    // The ellipses join as unmarked runs, so they are measured and cut like any other text.
    QList<SnippetRun> pieces;
    if (snippet.leadingEllipsis)
        pieces << SnippetRun{QStringLiteral("\u2026"), false};
    pieces += snippet.runs;
    if (snippet.trailingEllipsis)
        pieces << SnippetRun{QStringLiteral("\u2026"), false};
    double x = box.left();
    for (const SnippetRun& run : pieces) {
        QString text = run.text;
        double width = fm.horizontalAdvance(text);
        // A run that would pass the right edge is elided to the room left, drawn, and then the
        // loop stops, so no later run is painted past the edge.
        const bool cut = x + width > box.right();
        if (cut) {
            text = fm.elidedText(text, Qt::ElideRight, box.right() - x);
            width = fm.horizontalAdvance(text);
        }
        // No highlight when eliding left nothing of the run.
        if (run.marked && !text.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::withAlpha(theme::accent, 0.2));
            // The highlight is inset 1 px top and bottom so neighbouring lines do not touch it.
            p.drawRoundedRect(QRectF(x, box.top() + 1, width, box.height() - 2), 2, 2);
        }
        p.setPen(theme::ink);
        p.drawText(QPointF(x, baseline), text);
        x += width;
        if (cut)
            break;
    }
}

} // namespace

SearchRow makeSearchRow(const State& s, const SearchHit& hit, const QStringList& words)
{
    SearchRow row;
    row.hit = hit;
    row.path = searchPathLine(s, hit);
    row.snippet = searchSnippet(hit.text, words);
    row.detail = searchDetailLine(s, hit);
    row.kindName = searchKindName(hit);
    row.glyph = glyphFor(hit);
    row.tileInk = theme::inkMuted;
    // Only a non-column board with a colour that parses gets a coloured tile; every other row
    // leaves tileColor empty and keeps the muted ink.
    if (hit.kind == SearchHit::Kind::board && !hit.isColumn() && hit.board && hit.board->color)
        if (const auto rgb = parseColor(*hit.board->color)) {
            row.tileColor = QColor(rgb->r, rgb->g, rgb->b);
            row.tileInk = QColor(contrastInk(*hit.board->color));
        }
    return row;
}

void SearchRowsModel::setRows(std::vector<SearchRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The first row becomes active, or none (-1) when there are no rows.
    m_active = m_rows.empty() ? -1 : 0;
    endResetModel();
}

void SearchRowsModel::setActive(int row)
{
    // Same row or out of range is ignored, so m_active never points past the rows.
    if (row == m_active || row < 0 || size_t(row) >= m_rows.size())
        return;
    const int before = m_active;
    m_active = row;
    // Repaints the row losing the tint and the one gaining it; before is -1 when nothing was
    // active.
    if (before >= 0)
        Q_EMIT dataChanged(index(before), index(before));
    Q_EMIT dataChanged(index(row), index(row));
}

int SearchRowsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SearchRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const SearchRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.snippet.plainText();
    case Qt::AccessibleTextRole:
        return row.kindName + QStringLiteral(": ") + row.snippet.plainText();
    case Qt::AccessibleDescriptionRole:
        // Path and detail joined by a comma, or the detail alone when there is no path line.
        return row.path.isEmpty() ? row.detail : row.path + QStringLiteral(", ") + row.detail;
    default:
        return {};
    }
}

SearchRowDelegate::SearchRowDelegate(const SearchRowsModel& model,
                                     std::function<QPainterPath(const QWidget*)> clip, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_clip(std::move(clip))
{
}

// The leading 1 is the separator painted at the row's top. With a path: 1 + 12 + 22 + 36 + 12 =
// 83; without: 61.
int SearchRowDelegate::rowHeight(const SearchRow& row)
{
    return 1 + kPadY + (row.path.isEmpty() ? 0 : kPathLine + kPathGap) + kTile + kPadY;
}

QSize SearchRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& rows = m_model.rows();
    // An index past the rows gets an empty size instead of reading out of range.
    if (size_t(index.row()) >= rows.size())
        return {};
    return QSize(option.rect.width(), rowHeight(rows[size_t(index.row())]));
}

void SearchRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const auto& rows = m_model.rows();
    if (size_t(index.row()) >= rows.size())
        return;
    const SearchRow& row = rows[size_t(index.row())];
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Intersecting with the owner's path in viewport coordinates keeps rows inside the panel's
    // rounded box.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && m_clip)
        p.setClipPath(m_clip(view->viewport()), Qt::IntersectClip);
    const QRect r = option.rect;
    if (index.row() == m_model.active())
        p.fillRect(r, theme::cardTint);
    // The 1-px separator at each row's top, counted in rowHeight.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), theme::line);

    const double left = r.left() + kPadX;
    // QRect::right is left + width - 1, hence the + 1.
    const double right = r.right() + 1 - kPadX;
    double y = r.top() + 1 + kPadY;
    if (!row.path.isEmpty()) {
        drawLine(p, row.path, QRectF(left, y, right - left, kPathLine), fonts().path, theme::inkFaint);
        y += kPathLine + kPathGap;
    }
    const QRectF tile(left, y, kTile, kTile);
    theme::paintShadow(p, tile, theme::radius::button, theme::Shadow::Card);
    p.setPen(Qt::NoPen);
    // Uncoloured tiles fall back to the card tint.
    p.setBrush(row.tileColor.value_or(theme::cardTint));
    p.drawRoundedRect(tile, theme::radius::button, theme::radius::button);
    paintGlyph(p, row.glyph, QRectF(tile.center() - QPointF(kGlyph / 2, kGlyph / 2), QSizeF(kGlyph, kGlyph)),
               row.tileInk);

    const double textLeft = tile.right() + kTextGap;
    // Snippet and detail stack to the tile's right from its top; 20 + 16 = 36 matches the tile's
    // height.
    drawSnippet(p, row.snippet, QRectF(textLeft, y, right - textLeft, kSnippetLine));
    drawLine(p, row.detail, QRectF(textLeft, y + kSnippetLine, right - textLeft, kDetailLine), fonts().detail,
             theme::inkMuted);
    p.restore();
}

} // namespace pinora
