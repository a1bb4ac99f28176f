#include "cards/image/crop_editor.h"

#include "canvas/theme.h"
#include "cards/image/picture_painting.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <array>

namespace pinora {

namespace {
constexpr std::array kGrips = {CropGrip::nw, CropGrip::n, CropGrip::ne, CropGrip::e,
                               CropGrip::se, CropGrip::s, CropGrip::sw, CropGrip::w};

Qt::CursorShape cursorFor(CropGrip grip)
{
    switch (grip) {
    case CropGrip::nw:
    case CropGrip::se:
        return Qt::SizeFDiagCursor;
    case CropGrip::ne:
    case CropGrip::sw:
        return Qt::SizeBDiagCursor;
    case CropGrip::n:
    case CropGrip::s:
        return Qt::SizeVerCursor;
    case CropGrip::e:
    case CropGrip::w:
        return Qt::SizeHorCursor;
    case CropGrip::move:
        break;
    }
    return Qt::SizeAllCursor;
}
} // namespace

CropEditor::CropEditor(const ImageData& data, const QSizeF& cardSize, PicturePtr picture,
                       QGraphicsItem* parent)
    : QGraphicsObject(parent), m_whole(data), m_cardSize(cardSize), m_picture(std::move(picture)),
      m_frame(cropFrame(data, cardSize))
{
    m_whole.crop.reset();
    // What the card shows now.
    m_rect = QRectF(-m_frame.offset, cardSize);
    m_opened = m_rect;
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setZValue(20);
}

void CropEditor::setCropRect(const QRectF& rect)
{
    prepareGeometryChange();
    m_rect = rect;
    update();
}

void CropEditor::reset()
{
    setCropRect(QRectF(QPointF(0, 0), m_frame.picture));
}

QRectF CropEditor::gripRect(CropGrip grip) const
{
    const QRectF r = rectOnCard();
    QPointF c;
    switch (grip) {
    case CropGrip::nw:
        c = r.topLeft();
        break;
    case CropGrip::n:
        c = {r.center().x(), r.top()};
        break;
    case CropGrip::ne:
        c = r.topRight();
        break;
    case CropGrip::e:
        c = {r.right(), r.center().y()};
        break;
    case CropGrip::se:
        c = r.bottomRight();
        break;
    case CropGrip::s:
        c = {r.center().x(), r.bottom()};
        break;
    case CropGrip::sw:
        c = r.bottomLeft();
        break;
    case CropGrip::w:
        c = {r.left(), r.center().y()};
        break;
    case CropGrip::move:
        return r;
    }
    return QRectF(c.x() - kGrip / 2, c.y() - kGrip / 2, kGrip, kGrip);
}

std::optional<CropGrip> CropEditor::gripAt(const QPointF& p) const
{
    for (CropGrip g : kGrips)
        if (gripRect(g).contains(p))
            return g;
    if (rectOnCard().contains(p))
        return CropGrip::move;
    return std::nullopt;
}

QRectF CropEditor::boundingRect() const
{
    const QRectF picture(m_frame.offset, m_frame.picture);
    const double m = kGrip;
    return picture.united(QRectF(QPointF(0, 0), m_cardSize)).united(rectOnCard()).adjusted(-m, -m, m, m);
}

QPainterPath CropEditor::shape() const
{
    // The card box, the rectangle and its grips: presses there are the editor's.
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), m_cardSize));
    path.addRect(rectOnCard());
    for (CropGrip g : kGrips)
        path.addRect(gripRect(g));
    path.setFillRule(Qt::WindingFill);
    return path;
}

void CropEditor::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const PictureLayout whole =
        layoutPicture(m_whole, m_frame.picture.width(), m_frame.picture.height(), PictureFit::cover);
    if (m_picture) {
        p->setOpacity(0.4);
        paintPicture(*p, *m_picture, whole, m_frame.offset);
        p->setOpacity(1);
        p->save();
        p->setClipRect(rectOnCard());
        paintPicture(*p, *m_picture, whole, m_frame.offset);
        p->restore();
    }
    const QRectF r = rectOnCard();
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor(0, 0, 0, int(0.35 * 255)), 1));
    p->drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
    p->setPen(QPen(Qt::white, 1));
    p->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    for (CropGrip g : kGrips) {
        const QRectF box = gripRect(g);
        p->setPen(QPen(QColor(0, 0, 0, int(0.35 * 255)), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 2.5, 2.5);
        p->setPen(QPen(Qt::white, 1));
        p->setBrush(theme::ink);
        p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    }
    p->restore();
}

void CropEditor::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Every press on the editor is its own, so the canvas neither pans nor drags the card.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = gripAt(event->pos());
    m_dragStart = m_rect;
    m_pressScene = event->scenePos();
}

void CropEditor::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_drag)
        return;
    // Scene units are canvas units: the pointer's travel already divided by the zoom.
    setCropRect(dragCropRect(m_dragStart, *m_drag, event->scenePos() - m_pressScene, m_frame.picture));
}

void CropEditor::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    m_drag.reset();
}

void CropEditor::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (const auto grip = gripAt(event->pos()))
        setCursor(cursorFor(*grip));
    else
        unsetCursor();
}

} // namespace pinora
