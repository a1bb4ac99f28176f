#pragma once

#include <QGraphicsItem>
#include <QMetaObject>

namespace pinora {

class SnapGuideStore;

// Draws the store's guides in the canvas overlay: accent lines one screen pixel wide at every
// zoom, above the cards, never hit by the pointer.
class SnapGuideItem : public QGraphicsItem {
public:
    SnapGuideItem(SnapGuideStore& store, QGraphicsItem* overlay);
    ~SnapGuideItem() override;

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void follow();

    SnapGuideStore& m_store;
    QRectF m_bounds;
    QMetaObject::Connection m_connection;
};

} // namespace pinora
