#pragma once

#include "cards/menu/menu_model.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;

namespace pinora {

// The "Card actions" panel: the sections of a menu model as rows, placed at a point of the
// window and kept 8 pixels inside it. It takes the keyboard (Up, Down, Home, End, Enter,
// Space, Escape) and puts itself away on a press outside it, a wheel turn anywhere, and when
// the window is resized or loses the focus. Activating an item closes the panel first and
// then runs the item.
class CardMenuView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 8;
    static constexpr int kMinWidth = 220;
    static constexpr int kPadding = 4;

    // window: the widget the panel lives in and stays inside.
    explicit CardMenuView(QWidget* window);
    ~CardMenuView() override;

    // Shows the model at a global point (measured and placed before it shows); an empty model
    // shows nothing.
    void showModel(MenuModel model, const QPoint& globalPos);
    // Puts the panel away without running anything.
    void dismiss();
    bool isOpen() const { return isVisible(); }

    // The row of an item (tests and accessibility).
    QAbstractButton* itemButton(const QString& id) const;
    QString footerText() const;
    const MenuModel& model() const { return m_model; }

Q_SIGNALS:
    // The panel went away (an item ran, or a press, key or window change put it away).
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void hidePanel();
    void activate(int index);
    void focusItem(int index);
    int focusedIndex() const;
    std::vector<int> enabledIndexes() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focusBefore;
    MenuModel m_model;
    std::vector<QAbstractButton*> m_buttons; // every item, in order
    std::vector<const MenuItem*> m_items;
    std::vector<int> m_separators; // y of the line above each section after the first, and the footer
    QLabel* m_footer = nullptr;
    class MenuShadow* m_shadow = nullptr;
};

} // namespace pinora
