#include "cards/shell/item_drag_support.h"

#include "document/board_store.h"

#include <QApplication>
#include <QKeyEvent>

namespace pinora {

DragCancelWatch::DragCancelWatch(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

DragCancelWatch::~DragCancelWatch()
{
    watch(false);
}

void DragCancelWatch::watch(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool DragCancelWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_cancel();
            return true;
        }
        break;
    case QEvent::ApplicationDeactivate:
        m_cancel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void closeItemDragGesture(BoardStore& store, bool later)
{
    auto close = [store = &store] {
        if (store->state().dropTarget)
            store->setDropTarget(std::nullopt);
        store->endGesture();
    };
    if (later)
        QMetaObject::invokeMethod(&store, close, Qt::QueuedConnection);
    else
        close();
}

} // namespace pinora
