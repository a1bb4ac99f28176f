#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>

#include <optional>

class QPainter;
class QVariantAnimation;
class QGraphicsItem;

namespace pinora {

// The body every boxed card draws: rounded 8 px, 1 px border, card colour (or the tint, or the
// caller's colour), the card shadow; hover, focus-inside and selected states change the border
// and shadow with a 150 ms transition.
class CardShell : public QObject {
    Q_OBJECT
public:
    struct State {
        bool hover = false;
        bool selected = false;
        bool focusInside = false;
        bool operator==(const State&) const = default;
    };
    static constexpr double kRadius = 8;

    // item is repainted while a transition runs.
    explicit CardShell(QGraphicsItem* item, QObject* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return m_to; }
    void setHover(bool hover) { setState({hover, m_to.selected, m_to.focusInside}); }
    void setSelected(bool selected) { setState({m_to.hover, selected, m_to.focusInside}); }
    void setFocusInside(bool focus) { setState({m_to.hover, m_to.selected, focus}); }
    // Jumps to the current state without a transition (a view made for an already selected card).
    void finishTransition();
    bool transitioning() const;

    // Paints the shell of box with a fill: the card colour, the tint, or the given colour.
    void paint(QPainter& painter, const QRectF& box, const QColor& fill) const;
    // Colours and shadows a state shows; exposed for the views that draw their own bodies.
    static QColor borderColor(const State& state);

    // How far the shell paints outside the box.
    static double reach();

private:
    QGraphicsItem* m_item;
    State m_from;
    State m_to;
    double m_t = 1;
    QVariantAnimation* m_animation = nullptr;
};

// Fill of a card: the caller's colour if set, else the tint when asked, else the card colour.
QColor shellFill(const std::optional<QString>& color, bool tinted = false);

} // namespace pinora
