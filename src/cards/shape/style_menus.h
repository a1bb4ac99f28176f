#pragma once

#include "cards/shell/toolbar_kit.h"
#include "document/card_actions.h"

#include <QAbstractButton>
#include <QIcon>

#include <optional>
#include <span>

class QPainter;

namespace pinora {

class WidthMenu;

// The popover of a colour that may be none ("Fill", "Border"): its face is a 14 px dot of the
// colour, or a crossed circle in the danger colour when there is none, then the word. The menu
// is the colour chooser with none; picking a colour leaves it open.
class ColorPopover : public ToolbarPopover {
    Q_OBJECT
public:
    ColorPopover(const QString& word, std::span<const NamedColor> colors, const QString& role,
                 QWidget* parent = nullptr);
    void setValue(const std::optional<QString>& value);
    ColorChooser* chooser() const { return m_chooser; }

Q_SIGNALS:
    void picked(const std::optional<QString>& value);

private:
    ColorChooser* m_chooser;
    std::optional<QString> m_value;
};

// A width menu behind a popover whose face is three strokes of growing width ("Line width",
// "Border width"). Picking a width closes it.
class WidthPopover : public ToolbarPopover {
    Q_OBJECT
public:
    explicit WidthPopover(const QString& label, QWidget* parent = nullptr);
    WidthMenu* menu() const { return m_menu; }

Q_SIGNALS:
    void picked(double width);

private:
    WidthMenu* m_menu;
};

// The cap menu of one end: one 64 x 28 button per cap, named "<Cap> start cap" or
// "<Cap> end cap", showing a 48 x 12 line with that cap at the end; the current cap pressed.
class CapMenu : public QWidget {
    Q_OBJECT
public:
    explicit CapMenu(LineEnd end, QWidget* parent = nullptr);
    void setValue(const QString& cap);
    QList<QAbstractButton*> buttons() const { return m_buttons; }

Q_SIGNALS:
    void picked(const QString& cap);

private:
    QList<QAbstractButton*> m_buttons;
};

// The shape menu: a toolbar button per shape kind with a 16 px preview, named by the shape's
// name; the current one pressed.
class ShapeMenu : public QWidget {
    Q_OBJECT
public:
    explicit ShapeMenu(QWidget* parent = nullptr);
    void setValue(const QString& shape);
    QList<ToolbarButton*> buttons() const { return m_buttons; }

Q_SIGNALS:
    void picked(const QString& shape);

private:
    QList<ToolbarButton*> m_buttons;
};

// The end cap's name for the user: "<Cap> start cap", "<Cap> end cap".
QString capLabel(const QString& cap, LineEnd end);

// Faces and icons of the style toolbars.
// Three horizontal strokes of widths 1, 2 and 3.5: the trigger of a width menu.
void paintWidthTrigger(QPainter& painter, const QRectF& box, const QColor& color);
// A short line with the cap at its start or end; padding 6, width 1.5.
void paintCapPreview(QPainter& painter, const QRectF& box, const QString& cap, LineEnd end,
                     const QColor& color);
// The outline of a shape kind in the box, stroked.
void paintShapePreview(QPainter& painter, const QRectF& box, const QString& shape, const QColor& color);
// A short dashed stroke.
QIcon dashedLineIcon(const QColor& color, int size);

} // namespace pinora
