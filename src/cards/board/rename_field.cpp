#include "cards/board/rename_field.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace pinora {

void RenameField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        if (finish)
            finish(event->key() != Qt::Key_Escape);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (finish)
        finish(true);
}

void focusWithRetry(QGraphicsProxyWidget* proxy, QLineEdit* field, int triesLeft)
{
    if (!proxy || !field)
        return;
    if (proxy->scene() && !proxy->scene()->views().isEmpty())
        proxy->scene()->views().front()->setFocus();
    proxy->setFocus();
    field->setFocus();
    if (field->hasFocus()) {
        field->selectAll();
        return;
    }
    if (triesLeft <= 0)
        return;
    QPointer<QGraphicsProxyWidget> guardProxy(proxy);
    QPointer<QLineEdit> guardField(field);
    QTimer::singleShot(16, field, [guardProxy, guardField, triesLeft] {
        focusWithRetry(guardProxy.data(), guardField.data(), triesLeft - 1);
    });
}

} // namespace pinora
