#include "cards/shell/drag_ghost.h"

#include "canvas/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pinora {

DragGhost::DragGhost(QWidget* window, QPixmap picture, QSizeF box)
    : QWidget(window), m_picture(std::move(picture)), m_box(box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    const int m = margin();
    resize(int(std::ceil(box.width())) + 2 * m, int(std::ceil(box.height())) + 2 * m);
}

namespace {

QPixmap drawn(const QWidget* window, QSizeF box, const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = window->devicePixelRatioF();
    QPixmap picture((box * dpr).toSize().expandedTo(QSize(1, 1)));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    draw(p);
    return picture;
}

} // namespace

DragGhost::DragGhost(QWidget* window, QSizeF box, const std::function<void(QPainter&)>& draw)
    : DragGhost(window, drawn(window, box, draw), box)
{
}

int DragGhost::margin()
{
    return int(std::ceil(theme::shadowReach(theme::Shadow::Float)));
}

void DragGhost::placeAt(const QPointF& globalTopLeft)
{
    const QPoint at = parentWidget()->mapFromGlobal(
        QPoint(int(std::floor(globalTopLeft.x() + 0.5)), int(std::floor(globalTopLeft.y() + 0.5))));
    move(at - QPoint(margin(), margin()));
    raise();
}

void DragGhost::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(kOpacity);
    const QRectF box(QPointF(margin(), margin()), m_box);
    theme::paintShadow(p, box, kRadius, theme::Shadow::Float);
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    p.setClipPath(clip);
    p.fillRect(box, theme::card);
    p.drawPixmap(box, m_picture, QRectF(QPointF(0, 0), m_picture.deviceIndependentSize()));
}

} // namespace pinora
