#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QToolButton>

#include <functional>
#include <span>

class QPainter;

namespace pinora {

// Small controls shared by the drawing bar and the drawing card's toolbar.

// A short wavy stroke across the box, the face of pen-width controls.
void paintWavyStroke(QPainter& painter, const QRectF& box, double strokeWidth, const QColor& color);

// A system colour well. Live wells report every change the user makes in the colour dialog;
// the others report only the colour the user settles on.
class ColorWell : public QToolButton {
    Q_OBJECT
public:
    enum class Face { Color, Rainbow };
    enum class Report { Live, Committed };
    ColorWell(const QString& label, Face face, Report report, QWidget* parent = nullptr);

    // The colour the dialog opens at (and, for a colour face, the colour shown).
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

Q_SIGNALS:
    void chosen(const QString& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();

    Face m_face;
    Report m_report;
    QColor m_color;
};

// One option of a menu column (a width, a line cap): a checkable 64 x 28 button whose tooltip
// and accessible name are its label, tinted while pressed or hovered, showing a figure drawn in
// ink when pressed and muted ink otherwise.
class MenuOption : public QAbstractButton {
public:
    using Figure = std::function<void(QPainter&, const QRectF& box, const QColor& color)>;
    MenuOption(const QString& label, Figure figure, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    Figure m_figure;
};

// The width menu: one 64 x 28 button per width, named "<width> px", showing a 48-pixel stroke
// of that width with round ends; the current width is pressed.
class WidthMenu : public QWidget {
    Q_OBJECT
public:
    WidthMenu(std::span<const double> widths, QWidget* parent = nullptr);
    void setValue(double width);
    QList<QAbstractButton*> buttons() const { return m_buttons; }

Q_SIGNALS:
    void picked(double width);

private:
    QList<QAbstractButton*> m_buttons;
};

} // namespace pinora
