#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace pinora {

class CanvasView;
class CardView;

// Which side of its card a floating toolbar sits on. AboveStart: left-aligned above (the
// toolbar of an item inside a column).
enum class ToolbarSide { Above, Right, Left, AboveStart };

inline constexpr int kToolbarGap = 10;
inline constexpr int kItemToolbarGap = 8;

// Where the contents of a bar of `size` go beside a card's `box` (both in view pixels): kToolbarGap
// from the card's edge and centred along it (kItemToolbarGap above and flush left for
// AboveStart), rounded to whole pixels.
QPoint toolbarTopLeft(const QRectF& box, QSize size, ToolbarSide side);

// The floating card toolbars of a canvas: widgets kept at constant screen size beside their
// cards, shown while enabled and either forced or their card is the only selected card of the
// board.
class ToolbarAnchors {
public:
    explicit ToolbarAnchors(CanvasView& canvas) : m_canvas(canvas) {}

    void add(CardView* card, QWidget* bar, ToolbarSide side);
    void setSide(QWidget* bar, ToolbarSide side);
    void setEnabled(QWidget* bar, bool enabled);
    void setForced(QWidget* bar, bool forced);
    // Moves every bar to its card, shows or hides it; bars whose widget went are dropped.
    void placeAll();
    // Deletes every bar (the board changed).
    void deleteAll();
    // Forgets the bars without deleting them (the canvas's children go with it).
    void forget() { m_toolbars.clear(); }

private:
    struct Toolbar {
        QPointer<QWidget> bar;
        QPointer<CardView> card;
        ToolbarSide side = ToolbarSide::Above;
        bool enabled = true;
        bool forced = false;
    };
    bool visible(const Toolbar& t) const;
    void place(const Toolbar& t);

    CanvasView& m_canvas;
    std::vector<Toolbar> m_toolbars;
};

} // namespace pinora
