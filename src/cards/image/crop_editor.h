#pragma once

#include "cards/image/image_geometry.h"
#include "cards/image/picture_library.h"

#include <QGraphicsObject>

#include <optional>

namespace pinora {

// The crop editor over an image card: the whole turned and mirrored picture at the card's
// scale, faint where it lies outside the kept rectangle, and the rectangle at full strength with
// its eight grips. The rectangle is in picture-frame units (0, 0 is the turned picture's
// top-left corner); the frame's offset places the picture on the card. Presses on the editor
// never reach the canvas.
class CropEditor : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double kGrip = 12;

    // data and cardSize: the card as it is when the editor opens.
    CropEditor(const ImageData& data, const QSizeF& cardSize, PicturePtr picture, QGraphicsItem* parent);

    const CropFrame& frame() const { return m_frame; }
    QRectF cropRect() const { return m_rect; }
    QRectF openedRect() const { return m_opened; }
    void setCropRect(const QRectF& rect);
    // The whole picture.
    void reset();
    // The rectangle in card coordinates.
    QRectF rectOnCard() const { return m_rect.translated(m_frame.offset); }
    // Grips centred on the rectangle's corners and edge midpoints, in card coordinates.
    QRectF gripRect(CropGrip grip) const;
    std::optional<CropGrip> gripAt(const QPointF& cardPoint) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    ImageData m_whole; // the card's picture without its crop
    QSizeF m_cardSize;
    PicturePtr m_picture;
    CropFrame m_frame;
    QRectF m_rect;
    QRectF m_opened;
    // The drag under way: what it moves, the rectangle and the scene point it began with.
    std::optional<CropGrip> m_drag;
    QRectF m_dragStart;
    QPointF m_pressScene;
};

} // namespace pinora
