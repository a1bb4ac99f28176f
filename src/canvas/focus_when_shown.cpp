#include "canvas/focus_when_shown.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace pinora {

void focusWhenShown(QObject* context, std::function<QWidget*()> field, std::function<void(QWidget*)> taken,
                    int retries)
{
    QWidget* w = field();
    if (!w)
        return;
    if (QGraphicsProxyWidget* proxy = w->graphicsProxyWidget()) {
        if (QGraphicsScene* scene = proxy->scene(); scene && !scene->views().isEmpty()) {
            QGraphicsView* view = scene->views().front();
            if (!view->hasFocus())
                view->setFocus(Qt::OtherFocusReason);
        }
        proxy->setFocus(Qt::OtherFocusReason);
    }
    w->setFocus(Qt::OtherFocusReason);
    if (w->hasFocus()) {
        if (taken)
            taken(w);
        return;
    }
    if (retries <= 0)
        return;
    QTimer::singleShot(kFocusRetryMs, context,
                       [context, field = std::move(field), taken = std::move(taken), retries] {
                           focusWhenShown(context, field, taken, retries - 1);
                       });
}

void selectAllText(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
}

} // namespace pinora
