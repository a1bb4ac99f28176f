#pragma once

#include "search/search_cache.h"
#include "search/search_results.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;

namespace pinora {

class BoardStore;
class DialogButton;
class SearchRowsModel;
struct State;

// The property that marks the search button: a press on it leaves the open panel to the
// button, which toggles it.
inline constexpr const char* kSearchButtonProperty = "searchButton";

// The floating search panel under the header's search button: a query field over the recently
// viewed boards or the results. Ctrl+F (Cmd+F on a Mac) anywhere in the window opens it, or
// brings the focus back to its field; Escape or a press outside closes it; opening a result
// switches to its board or reveals its card. While open, its keys are its own.
class SearchPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kMargin = 6;

    SearchPanel(BoardStore& store, DialogButton& button, QWidget* parent);
    ~SearchPanel() override;

    bool isOpen() const { return m_open; }
    // Opens the panel with an empty query, or when open puts the focus back in its field with
    // its text selected.
    void open();
    void dismiss();
    void toggle();
    // Puts the panel under its button again (after the window's layout changed).
    void place();

    QLineEdit* field() const { return m_field; }
    QListView* list() const { return m_list; }
    QLabel* heading() const { return m_heading; }
    QLabel* emptyLine() const { return m_empty; }
    const std::vector<SearchHit>& hits() const { return m_hits; }
    int activeRow() const;

    // Whether a key press is the search shortcut: F with Ctrl (or Cmd), without Alt or Shift.
    static bool isSearchShortcut(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void recompute();
    void showResults();
    void moveActive(int step);
    void openRow(int row);
    bool inWindow(QObject* watched) const;
    bool onSearchButton(QWidget* widget) const;

    BoardStore& m_store;
    QPointer<DialogButton> m_button;
    SearchCache m_cache;
    std::vector<SearchHit> m_hits;
    bool m_open = false;
    QPointer<QWidget> m_returnFocus;
    QWidget* m_shadow;
    QWidget* m_fieldBox;
    QLineEdit* m_field;
    QLabel* m_heading;
    QLabel* m_empty;
    QListView* m_list;
    SearchRowsModel* m_model;
};

} // namespace pinora
