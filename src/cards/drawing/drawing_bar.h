#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pinora {

class ColorChooser;
class ColorWell;
class DrawingMode;
class ToolbarPopover;
class WidthMenu;

// A button of the drawing bar: an 18-pixel icon on 36 x 36, or a 32-pixel high text button.
// Pressed (the current tool) shows the tint with a strong-line ring; disabled is faded.
class DrawingBarButton : public QAbstractButton {
    Q_OBJECT
public:
    using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    enum class Look { Icon, Plain, Ink };
    DrawingBarButton(const QString& label, IconPainter icon, QWidget* parent);
    DrawingBarButton(const QString& text, Look look, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    IconPainter m_icon;
    Look m_look = Look::Icon;
};

// The drawing bar: a toolbar named "Drawing" centred 16 pixels above the bottom of the window
// while drawing mode is on. Pen and Eraser, the pen colour and width popovers, the sketch's
// Undo and Redo, Cancel and Save.
class DrawingBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = 16;
    static constexpr int kPadding = 6;
    static constexpr int kGap = 2;

    DrawingBar(DrawingMode& mode, QWidget* window);

    DrawingBarButton* penButton() const { return m_pen; }
    DrawingBarButton* eraserButton() const { return m_eraser; }
    ToolbarPopover* colorPopover() const { return m_colorPopover; }
    ToolbarPopover* widthPopover() const { return m_widthPopover; }
    ColorChooser* colorChooser() const { return m_colors; }
    ColorWell* colorWell() const { return m_well; }
    WidthMenu* widthMenu() const { return m_widths; }
    DrawingBarButton* undoButton() const { return m_undo; }
    DrawingBarButton* redoButton() const { return m_redo; }
    DrawingBarButton* cancelButton() const { return m_cancel; }
    DrawingBarButton* saveButton() const { return m_save; }
    // A popover menu of the bar is open (Escape then only closes it).
    bool popoverOpen() const;
    // Whether the widget is the bar, inside it or inside one of its popover menus.
    bool owns(const QWidget* widget) const;
    // The panel's box inside the widget (the rest is room for the shadow).
    QRect panelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses on the bar stay here: they never reach the canvas.
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    DrawingMode& m_mode;
    QPointer<QWidget> m_window;
    DrawingBarButton* m_pen;
    DrawingBarButton* m_eraser;
    ToolbarPopover* m_colorPopover;
    ColorChooser* m_colors;
    ColorWell* m_well;
    ToolbarPopover* m_widthPopover;
    WidthMenu* m_widths;
    DrawingBarButton* m_undo;
    DrawingBarButton* m_redo;
    DrawingBarButton* m_cancel;
    DrawingBarButton* m_save;
};

} // namespace pinora
