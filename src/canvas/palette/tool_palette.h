#pragma once

#include "canvas/palette/shape_picker.h"
#include "canvas/palette/tool_order.h"
#include "document/records.h"
#include "document/settings.h"

#include <QAbstractButton>
#include <QHash>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

namespace pinora {

class BoardStore;
class CanvasView;
struct PickerCell;
class ToolPalette;

// One tool of the palette: icon with its label under it, or the icon alone.
class ToolButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolButton(NodeType kind, ToolPalette* palette);
    NodeType kind() const { return m_kind; }
    void setIconsOnly(bool iconsOnly);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    NodeType m_kind;
    ToolPalette* m_palette;
    QPoint m_pressPos;
    bool m_iconsOnly = false;
    bool m_hover = false;
};

// The floating "Add to board" toolbar: click a tool to add its card near the middle of the
// window, drag it onto the canvas to place it, drag it onto another tool to reorder. Position,
// label display and order come from the settings and take effect at once. The Shape tool opens
// the shape and line picker beside the palette.
//
// The palette and the picker are children of the window's content widget and follow its size.
class ToolPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = 16;
    static constexpr int kTopOffset = 56;
    static constexpr int kPadding = 6;
    static constexpr int kGap = 2;
    static constexpr int kIconSize = 18;
    static constexpr QSize kLabelledSize{56, 48};
    static constexpr QSize kIconOnlySize{36, 36};
    static constexpr double kRandomSpread = 80;
    static constexpr int kMarkerHideMs = 60;
    static constexpr int kPickerGap = 8;

    ToolPalette(BoardStore& store, SettingsStore& settings, CanvasView& canvas, QWidget* window);
    ~ToolPalette() override;

    QList<NodeType> order() const { return m_order; }
    ToolButton* toolButton(NodeType kind) const { return m_buttons.value(int(kind)); }
    ShapePicker* picker() const { return m_picker.data(); }
    bool pickerOpen() const;
    void setPickerOpen(bool open);
    // The panel's box inside the widget (the rest is room for the shadow).
    QRect panelRect() const;

    // Hidden while drawing mode is on.
    void setDrawingActive(bool active);

    // The kinds it may make: tools and picker cells of other kinds are not offered (all are
    // until this is set).
    void setCreatable(std::function<bool(NodeType)> creatable);

    // The reorder marker: before a tool, or at the end; none when hidden.
    std::optional<ToolInsertion> marker() const { return m_marker; }

    // The click-to-add point: the middle of the window moved by up to 80 screen pixels each way,
    // in canvas coordinates. The random source gives numbers in [0, 1).
    QPointF clickToAddPoint() const;
    void setRandomSource(std::function<double()> source) { m_random = std::move(source); }

    // The drag image of a tool, made ahead of time.
    QPixmap chip(NodeType kind) const { return m_chips.value(int(kind)); }

Q_SIGNALS:
    // The Draw tool was clicked: the drawing layer switches drawing mode on.
    void drawingRequested();
    // Where the palette sits ("left", "top" ...), after every settings change.
    void positionChanged(const QString& position);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses on the panel stay here: they never reach the canvas below.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ToolButton;
    void applySettings(const Settings& settings);
    void relayout();
    void place();
    void placePicker();
    bool vertical() const;
    void prepareChips();
    void toolClicked(NodeType kind);
    void cellClicked(const PickerCell& cell);
    void addAtMiddle(NodeType kind, std::optional<DataPatch> data);
    // Reorder drags over a tool.
    bool dragOverTool(ToolButton* tool, const QMimeData* mime, const QPoint& pos);
    void dragLeftTool();
    void dropOnTool(ToolButton* tool, const QMimeData* mime, const QPoint& pos);
    void setMarker(std::optional<ToolInsertion> marker);
    void toolDragFinished();

    BoardStore& m_store;
    SettingsStore& m_settings;
    CanvasView& m_canvas;
    QPointer<QWidget> m_window;
    QPointer<ShapePicker> m_picker; // a sibling in the window, which may delete it first
    QHash<int, ToolButton*> m_buttons;
    QHash<int, QPixmap> m_chips;
    QList<NodeType> m_order;
    QString m_position;
    bool m_iconsOnly = false;
    bool m_drawing = false;
    std::optional<ToolInsertion> m_marker;
    QTimer m_markerHide;
    std::function<double()> m_random;
    std::function<bool(NodeType)> m_creatable;
};

} // namespace pinora
