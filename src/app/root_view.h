#pragma once

#include "app/board_navigation.h"
#include "app/navigation_history.h"

#include <QWidget>

namespace pinora {

class BoardStore;
class CanvasView;
class CardViewRegistry;
class HeaderBar;
class NoticeBanner;
class NoticeStore;
class SearchPanel;
namespace theme {
class CanvasTheme;
}

// The window's content, back to front: the canvas of the current board filling the window, the
// header bar, the search panel when open, then the notice banner. It owns the navigation history: Back and
// Forward come from the side mouse buttons, Cmd+[ and Cmd+] (Meta on other systems; never inside a text
// field) and the swipe gesture.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(BoardStore& store, const CardViewRegistry& registry, theme::CanvasTheme& theme,
             NoticeStore& notices, QWidget* parent = nullptr);
    ~RootView() override;

    CanvasView& canvas() const { return *m_canvas; }
    HeaderBar& header() const { return *m_header; }
    NoticeBanner& banner() const { return *m_banner; }
    SearchPanel& searchPanel() const { return *m_search; }
    NavigationHistory& history() { return m_history; }
    BoardNavigation& navigation() { return m_navigation; }

    // The modifier that stands for the command key: Cmd on a Mac (Qt's Control), Meta elsewhere.
    static Qt::KeyboardModifier commandModifier();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool handleNavigationKey(QObject* watched, QKeyEvent* event);

    BoardStore& m_store;
    theme::CanvasTheme& m_theme;
    NavigationHistory m_history;
    BoardNavigation m_navigation;
    CanvasView* m_canvas;
    HeaderBar* m_header;
    NoticeBanner* m_banner;
    SearchPanel* m_search;
    bool m_shown = false;
};

} // namespace pinora
