#include "app/root_view.h"

#include "app/header_bar.h"
#include "app/search_panel.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_banner.h"
#include "canvas/text_entry.h"
#include "canvas/theme.h"
#include "document/board_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>

#include <QPainter>
#include <cmath>

namespace pinora {

RootView::RootView(BoardStore& store, const CardViewRegistry& registry, theme::CanvasTheme& theme,
                   NoticeStore& notices, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_navigation(store, m_history)
{
    setObjectName(QStringLiteral("root"));
    m_canvas = new CanvasView(store, registry, theme, this);
    m_header = new HeaderBar(store, *m_canvas, theme, this);
    m_search = new SearchPanel(store, *m_header->searchButton(), this);
    m_banner = new NoticeBanner(notices, this);
    connect(&m_theme, &theme::CanvasTheme::changed, this, qOverload<>(&QWidget::update));
    // Back and Forward reach us wherever the pointer or the focus is in this window.
    qApp->installEventFilter(this);
}

RootView::~RootView()
{
    qApp->removeEventFilter(this);
}

Qt::KeyboardModifier RootView::commandModifier()
{
#ifdef Q_OS_MACOS
    return Qt::ControlModifier;
#else
    return Qt::MetaModifier;
#endif
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
    m_header->setGeometry(0, 0, width(), HeaderBar::kHeight);
    m_header->raise();
    m_search->place();
    m_banner->raise();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        m_navigation.seed();
    }
}

void RootView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_theme.canvas());
}

bool RootView::handleNavigationKey(QObject* watched, QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier;
    const Qt::KeyboardModifier command = commandModifier();
    const Qt::KeyboardModifiers other = command == Qt::MetaModifier ? Qt::ControlModifier : Qt::MetaModifier;
    if (!(mods & command) || (mods & (other | Qt::AltModifier)))
        return false;
    const bool back = event->key() == Qt::Key_BracketLeft || event->text() == QLatin1String("[");
    const bool forward = event->key() == Qt::Key_BracketRight || event->text() == QLatin1String("]");
    if (!back && !forward)
        return false;
    // Text fields keep the key.
    QWidget* focus = QApplication::focusWidget();
    if (!focus && watched->isWidgetType())
        focus = static_cast<QWidget*>(watched);
    if (isTextEntry(focus))
        return false;
    if (back)
        m_navigation.back();
    else
        m_navigation.forward();
    return true;
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || !isVisible())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton) {
            if (event->type() == QEvent::MouseButtonRelease) {
                if (mouse->button() == Qt::BackButton)
                    m_navigation.back();
                else
                    m_navigation.forward();
            }
            return true; // the default action is suppressed
        }
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the widget the key was sent to acts, not every ancestor the event passes.
        if (widget != QApplication::focusWidget() && QApplication::focusWidget())
            break;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key so that no shortcut takes it; the press that follows acts.
            break;
        }
        if (handleNavigationKey(watched, key))
            return true;
        break;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture) {
            // The swipe's value is its direction as an angle (0 right, 90 up, 180 left, 270
            // down): left goes back, right forward, vertical swipes do nothing.
            const double angle = std::fmod(std::fmod(gesture->value(), 360.0) + 360.0, 360.0);
            if (std::abs(angle - 180) < 45)
                m_navigation.back();
            else if (angle < 45 || angle > 315)
                m_navigation.forward();
            // Accepted, or it would go on to each parent widget and step again there.
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pinora
