#pragma once

#include "canvas/palette/tools.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QWidget>

namespace pinora {

// One cell of the picker: a 48 x 36 button with the preset's preview. A click chooses it; a
// drag carries its kind and first data to the canvas.
class PickerCellButton : public QAbstractButton {
    Q_OBJECT
public:
    PickerCellButton(const PickerCell& cell, QWidget* parent);
    const PickerCell& cell() const { return m_cell; }

Q_SIGNALS:
    // A drag of the cell ended, wherever it ended.
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PickerCell m_cell;
    QPoint m_pressPos;
    bool m_hover = false;
};

// The "Shapes and lines" panel: filled and outlined shapes, solid and dashed lines.
class ShapePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr int kSectionGap = 12;
    static constexpr QSize kCellSize{48, 36};

    explicit ShapePicker(QWidget* parent);

    // The cell with this name ("Dashed dot to arrow"), or null.
    PickerCellButton* cellButton(const QString& name) const;
    // The panel's box inside the widget (the rest is room for the shadow).
    QRect panelRect() const;
    int shadowMargin() const;

Q_SIGNALS:
    void cellClicked(const pinora::PickerCell& cell);
    void cellDragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses on the panel stay here: they never reach the canvas below.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QList<PickerCellButton*> m_cells;
};

} // namespace pinora
