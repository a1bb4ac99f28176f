#pragma once

#include "canvas/icons.h"
#include "document/palette.h"

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QHBoxLayout;
class QLabel;

namespace pinora {

// The controls every card toolbar is built from. None of them takes the keyboard focus, so
// pressing one while a card is being edited leaves the focus in the editor.

// The floating bar: a row with 2 px gaps and a 4 px margin, rounded 8 px, line border, card
// background, float shadow. The widget's contents margins leave room for the shadow; the
// canvas anchors the contents rectangle to the card.
class CardToolbar : public QWidget {
    Q_OBJECT
public:
    explicit CardToolbar(const QString& label, QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }
    void add(QWidget* control);
    void addSeparator();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* m_row;
};

// A 28 x 28 button with a 14 px icon; tooltip and accessible name are its label. Checkable
// buttons show their active state tinted.
class ToolbarButton : public QToolButton {
    Q_OBJECT
public:
    ToolbarButton(const QString& label, Icon icon, QWidget* parent = nullptr);
    ToolbarButton(const QString& label, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_active = false;
    bool m_hover = false;
};

// A 1 x 16 line-coloured bar with 4 px on each side.
class ToolbarSeparator : public QWidget {
public:
    explicit ToolbarSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button (28 px high, 12 px medium text or an icon) that toggles a small menu 6 px below it
// (or above). The menu closes on a press outside it and on Escape, which goes no further.
class ToolbarPopover : public QToolButton {
    Q_OBJECT
public:
    enum class Placement { Below, Above };
    ToolbarPopover(const QString& label, QWidget* parent = nullptr);

    // The menu's content; the popover owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QWidget* menu() const { return m_menu; }
    void setPlacement(Placement placement) { m_placement = placement; }
    // How the button face is drawn (a colour dot, an alignment icon...).
    using FacePainter = std::function<void(QPainter&, const QRectF&)>;
    void setFace(FacePainter face);

    void open();
    void close();
    bool isOpen() const;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_menu;
    QWidget* m_content = nullptr;
    Placement m_placement = Placement::Below;
    FacePainter m_face;
};

// One palette colour: a 16 px dot with a faint ring; pressed shows a 2 px accent ring set
// 2 px off the dot. Tooltip: the colour's name; accessible name: the name and the role word.
class ColorSwatch : public QToolButton {
    Q_OBJECT
public:
    ColorSwatch(const NamedColor& color, const QString& role, QWidget* parent = nullptr);
    QString value() const { return QString::fromLatin1(m_color.value); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Pressed follows the value the owner sets, never the click itself.
    void nextCheckState() override {}

private:
    NamedColor m_color;
};

// "No <role>" (a crossed circle, optional) then a swatch per palette entry, in a 148 px wide
// wrapping grid. picked() carries the chosen value, or none for "No <role>".
class ColorChooser : public QWidget {
    Q_OBJECT
public:
    ColorChooser(std::span<const NamedColor> colors, const QString& role, bool withNone = true,
                 QWidget* parent = nullptr);
    // Marks the current value (compared lower-cased); none presses "No <role>".
    void setValue(const std::optional<QString>& value);
    void setNoneEnabled(bool enabled);
    QList<ColorSwatch*> swatches() const { return m_swatches; }
    ToolbarButton* noneButton() const { return m_none; }

Q_SIGNALS:
    void picked(const std::optional<QString>& value);

private:
    ToolbarButton* m_none = nullptr;
    QList<ColorSwatch*> m_swatches;
};

// "Smaller text", the current size (28 px wide, 12 px medium, tabular), "Larger text". Each press
// moves one step along the list; the ends disable their button.
class FontSizeStepper : public QWidget {
    Q_OBJECT
public:
    FontSizeStepper(std::span<const double> steps, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return m_value; }
    ToolbarButton* smallerButton() const { return m_smaller; }
    ToolbarButton* largerButton() const { return m_larger; }
    QLabel* readout() const { return m_readout; }

Q_SIGNALS:
    void stepped(double value);

private:
    void step(StepDirection direction);

    std::span<const double> m_steps;
    double m_value = 0;
    ToolbarButton* m_smaller;
    QLabel* m_readout;
    ToolbarButton* m_larger;
};

} // namespace pinora
