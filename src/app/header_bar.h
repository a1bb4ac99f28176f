#pragma once

#include "app/backdrop_blur.h"
#include "document/state.h"

#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;

namespace pinora {

class BoardStore;
class CanvasView;
class DialogButton;
class ZoomControl;
namespace theme {
class CanvasTheme;
}

// The property that marks a widget as a drop target for cards: the id of the board a drop
// there moves cards into (the header's back button and crumbs carry it).
inline constexpr const char* kDropBoardIdProperty = "dropBoardId";

// The header's board-name field: a button showing the name; a click turns it into a text field
// that commits on Enter or when it loses the focus and cancels on Escape.
class BoardNameField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 320;

    BoardNameField(BoardStore& store, QWidget* parent = nullptr);
    // Shows a board in display mode (a new board always starts there).
    void showBoard(const QString& boardId, const QString& name);
    void startEditing();
    bool editing() const { return m_editing; }
    QPushButton* display() const { return m_display; }
    QLineEdit* field() const { return m_field; }
    QString pendingName() const { return m_pending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool commit);
    void fitField();

    BoardStore& m_store;
    QString m_boardId;
    QString m_name;
    QString m_pending;
    bool m_editing = false;
    QPushButton* m_display;
    QLineEdit* m_field;
};

// The strip across the top of the window: brand, back button and breadcrumbs of the ancestor
// chain, the board-name field, and on the right search, settings, undo, redo and the zoom control.
class HeaderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    // How far what lies under the header is blurred, in pixels.
    static constexpr double kBackdropBlur = 12;

    HeaderBar(BoardStore& store, CanvasView& canvas, theme::CanvasTheme& theme, QWidget* parent = nullptr);

    QToolButton* backButton() const { return m_back; }
    QList<QPushButton*> crumbs() const { return m_crumbs; }
    BoardNameField* nameField() const { return m_name; }
    DialogButton* searchButton() const { return m_search; }
    // The gear: the settings dialog attaches itself to it.
    DialogButton* settingsButton() const { return m_settings; }
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* redoButton() const { return m_redo; }
    ZoomControl* zoomControl() const { return m_zoom; }
    // Whether what lies under the header shows through blurred (else plainly, behind the
    // translucent colour).
    void setBackdropBlur(bool blur);
    bool backdropBlur() const { return m_blur.has_value(); }
    // The board a drop at a point of the header would move cards into; empty when none.
    QString dropBoardIdAt(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const State& state, const State& previous);
    void rebuildChain(const State& state);
    void applyDropHighlight(const State& state);
    void followHistory();

    BoardStore& m_store;
    theme::CanvasTheme& m_theme;
    QHBoxLayout* m_row;
    QToolButton* m_back;
    QWidget* m_breadcrumb;
    QHBoxLayout* m_crumbRow;
    QList<QPushButton*> m_crumbs;
    BoardNameField* m_name;
    DialogButton* m_search;
    DialogButton* m_settings;
    QToolButton* m_undo;
    QToolButton* m_redo;
    ZoomControl* m_zoom;
    QString m_shownBoard;
    std::optional<BackdropBlur> m_blur;
};

} // namespace pinora
