#include "canvas/toolbar_anchors.h"

#include "canvas/canvas_view.h"
#include "canvas/card_view.h"

#include <algorithm>
#include <cmath>

namespace pinora {

QPoint toolbarTopLeft(const QRectF& box, QSize size, ToolbarSide side)
{
    QPointF topLeft;
    switch (side) {
    case ToolbarSide::Above:
        topLeft = {box.center().x() - size.width() / 2.0, box.top() - kToolbarGap - size.height()};
        break;
    case ToolbarSide::AboveStart:
        topLeft = {box.left(), box.top() - kItemToolbarGap - size.height()};
        break;
    case ToolbarSide::Right:
        topLeft = {box.right() + kToolbarGap, box.center().y() - size.height() / 2.0};
        break;
    case ToolbarSide::Left:
        topLeft = {box.left() - kToolbarGap - size.width(), box.center().y() - size.height() / 2.0};
        break;
    }
    return {int(std::floor(topLeft.x() + 0.5)), int(std::floor(topLeft.y() + 0.5))};
}

void ToolbarAnchors::add(CardView* card, QWidget* bar, ToolbarSide side)
{
    bar->setParent(&m_canvas);
    bar->hide();
    m_toolbars.push_back({bar, card, side, true, false});
    QPointer<QWidget> guard(bar);
    QObject::connect(card, &QObject::destroyed, &m_canvas, [guard] { delete guard.data(); });
    placeAll();
}

void ToolbarAnchors::setSide(QWidget* bar, ToolbarSide side)
{
    for (Toolbar& t : m_toolbars)
        if (t.bar == bar && t.side != side) {
            t.side = side;
            place(t);
        }
}

void ToolbarAnchors::setEnabled(QWidget* bar, bool enabled)
{
    for (Toolbar& t : m_toolbars)
        if (t.bar == bar)
            t.enabled = enabled;
    placeAll();
}

void ToolbarAnchors::setForced(QWidget* bar, bool forced)
{
    for (Toolbar& t : m_toolbars)
        if (t.bar == bar)
            t.forced = forced;
    placeAll();
}

void ToolbarAnchors::deleteAll()
{
    for (Toolbar& t : m_toolbars)
        delete t.bar.data();
    m_toolbars.clear();
}

bool ToolbarAnchors::visible(const Toolbar& t) const
{
    if (!t.bar || !t.card || !t.enabled || m_canvas.drawingMode())
        return false;
    return t.forced || (t.card->node()->selected && m_canvas.selectedCount() == 1);
}

void ToolbarAnchors::place(const Toolbar& t)
{
    if (!visible(t)) {
        if (t.bar)
            t.bar->hide();
        return;
    }
    QWidget* bar = t.bar;
    bar->adjustSize();
    const QRectF box =
        m_canvas.mapFromScene(t.card->mapToScene(QRectF(QPointF(0, 0), t.card->cardSize()))).boundingRect();
    // The bar's contents rectangle is anchored; its margins are room for its shadow.
    const QMargins margins = bar->contentsMargins();
    bar->move(toolbarTopLeft(box, bar->contentsRect().size(), t.side) -
              QPoint(margins.left(), margins.top()));
    if (!bar->isVisible())
        bar->show();
    bar->raise();
}

void ToolbarAnchors::placeAll()
{
    m_toolbars.erase(
        std::remove_if(m_toolbars.begin(), m_toolbars.end(), [](const Toolbar& t) { return !t.bar; }),
        m_toolbars.end());
    for (const Toolbar& t : m_toolbars)
        place(t);
}

} // namespace pinora
