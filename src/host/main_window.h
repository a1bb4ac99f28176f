#pragma once

#include <QMainWindow>

#include <functional>

namespace pinora {

// The one window, labelled "main". Closing it can be intercepted: the handler receives a
// function that really closes the window, to be called once pending work has finished.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QString& windowStateFile, QWidget* parent = nullptr);

    using CloseHandler = std::function<void(std::function<void()> destroy)>;
    void setCloseRequestHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }
    // The handler decided to keep the window: the next close request asks it again.
    void cancelClose() { m_closePending = false; }

    // Restores the saved geometry (or the defaults) and shows the window.
    void restoreAndShow();
    // Writes the window state now; failures are ignored, as at exit nothing can be done.
    void saveState() const;

Q_SIGNALS:
    void closeRequested();
    // The window was hidden or minimised: a good moment to write pending changes.
    void hidden();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_stateFile;
    CloseHandler m_closeHandler;
    bool m_closePending = false;
    bool m_destroying = false;
};

} // namespace pinora
