#include "canvas/text_entry.h"

#include <QAbstractSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pinora {

namespace {

bool editableField(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

} // namespace

bool isTextEntry(const QWidget* widget)
{
    if (!widget)
        return false;
    if (editableField(widget))
        return true;
    // Inside a canvas (the view or its viewport) the field being edited is an item of its scene.
    auto* view = qobject_cast<const QGraphicsView*>(widget);
    if (!view)
        view = qobject_cast<const QGraphicsView*>(widget->parentWidget());
    QGraphicsItem* focus = view && view->scene() ? view->scene()->focusItem() : nullptr;
    if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(focus); proxy && proxy->widget()) {
        QWidget* inner = proxy->widget()->focusWidget() ? proxy->widget()->focusWidget() : proxy->widget();
        return editableField(inner);
    }
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(focus))
        return text->textInteractionFlags() & Qt::TextEditable;
    return false;
}

} // namespace pinora
