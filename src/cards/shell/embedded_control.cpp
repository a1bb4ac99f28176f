#include "cards/shell/embedded_control.h"

#include <QGraphicsProxyWidget>
#include <QWidget>

namespace pinora {

QGraphicsProxyWidget* embedHidden(QGraphicsItem* parent, QWidget* widget, double z)
{
    auto* proxy = new QGraphicsProxyWidget(parent);
    widget->hide();
    proxy->setWidget(widget);
    proxy->setZValue(z);
    return proxy;
}

} // namespace pinora
