#include "cards/column/column_buttons.h"

#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QPainter>

namespace pinora {

ColumnHeaderButton::ColumnHeaderButton(const QString& accessibleName, const QString& tip, IconPainter icon,
                                       QWidget* parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(20, 20);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    setLabels(accessibleName, tip, std::move(icon));
}

void ColumnHeaderButton::setLabels(const QString& accessibleName, const QString& tip, IconPainter icon)
{
    setAccessibleName(accessibleName);
    setToolTip(tip);
    m_icon = std::move(icon);
    update();
}

void ColumnHeaderButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void ColumnHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_active || underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_active ? theme::cardTint : theme::withAlpha(theme::ink, 0.06));
        p.drawRoundedRect(box, theme::radius::small, theme::radius::small);
    }
    if (m_icon)
        m_icon(p, box.adjusted(4, 4, -4, -4), m_active || underMouse() ? theme::ink : theme::inkFaint);
}

AddNoteButton::AddNoteButton(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("Add a note"));
    setAccessibleName(QStringLiteral("Add a note"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(theme::uiFont(12.5, 500));
    setCursor(Qt::PointingHandCursor);
}

void AddNoteButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(theme::ink, 0.05));
        p.drawRoundedRect(box, theme::radius::button, theme::radius::button);
    }
    const QColor ink = underMouse() ? theme::ink : theme::inkMuted;
    const QFontMetricsF fm(font());
    const double textWidth = fm.horizontalAdvance(text());
    const double iconSize = 14, gap = 6;
    const double left = (box.width() - iconSize - gap - textWidth) / 2;
    paintIcon(p, Icon::Plus, QRectF(left, (box.height() - iconSize) / 2, iconSize, iconSize), ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(left + iconSize + gap, 0, textWidth + 1, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

void paintChevronsUpDown(QPainter& p, const QRectF& box, const QColor& ink)
{
    // Two chevrons on the 24-unit icon grid: one up on top, one down below.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(ink, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{7, 9}, {12, 4}, {17, 9}}));
    p.drawPolyline(QPolygonF({{7, 15}, {12, 20}, {17, 15}}));
    p.restore();
}

} // namespace pinora
