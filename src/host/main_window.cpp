#include "host/main_window.h"

#include "host/app_identity.h"
#include "host/window_state.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QPointer>

namespace pinora {

MainWindow::MainWindow(const QString& windowStateFile, QWidget* parent)
    : QMainWindow(parent), m_stateFile(windowStateFile)
{
    setObjectName(identity::mainWindowLabel);
    setWindowTitle(identity::productName);
    setWindowIcon(QIcon(QStringLiteral(":/icons/pinora.svg")));
    setMinimumSize(identity::minimumWidth, identity::minimumHeight);
    resize(identity::initialWidth, identity::initialHeight);

    // Quitting goes through the same path as closing the window, so nothing pending is lost.
    auto* quit = new QAction(tr("Quit Pinora"), this);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
}

void MainWindow::restoreAndShow()
{
    const auto state = loadWindowState(m_stateFile, identity::mainWindowLabel);
    if (state)
        applyWindowState(*this, *state);
    showWithState(*this, state);
    activateWindow();
    raise();
}

void MainWindow::saveState() const
{
    saveWindowState(m_stateFile, identity::mainWindowLabel, captureWindowState(*this));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_destroying || !m_closeHandler) {
        saveState();
        event->accept();
        return;
    }
    event->ignore();
    if (m_closePending)
        return; // already waiting for pending work; one more click changes nothing
    m_closePending = true;
    Q_EMIT closeRequested();
    QPointer<MainWindow> self(this);
    m_closeHandler([self] {
        if (!self)
            return;
        self->m_destroying = true;
        self->close();
    });
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        Q_EMIT hidden();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    Q_EMIT hidden();
}

} // namespace pinora
