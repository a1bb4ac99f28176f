#pragma once

#include "cards/drawing/stroke_geometry.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace pinora {

class BoardStore;
struct State;

enum class DrawingTool { pen, eraser };

// The drawing card being edited in drawing mode.
struct DrawingTarget {
    QString boardId;
    QString nodeId;
    bool operator==(const DrawingTarget&) const = default;
};

// Drawing mode and its sketch: strokes drawn on the canvas with the pen, removed with the
// eraser, with an undo history of their own, until Save turns them into one drawing card (or
// replaces the card being edited) and Cancel drops them. Nothing here touches the board
// document before Save, so strokes in progress make no board history and no writes.
//
// The tool, colour and width stay from one sketch to the next; everything else starts afresh
// each time drawing mode starts or ends. Leaving the board cancels the sketch.
class DrawingMode : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDefaultColor = "#2b2a27";
    static constexpr double kDefaultWidth = 4;
    // Points closer than this many screen pixels to the last one are dropped.
    static constexpr double kMinPointGap = 1.5;
    // How far beyond half a stroke's width the eraser reaches, in screen pixels.
    static constexpr double kEraserReach = 6;

    explicit DrawingMode(BoardStore& store, QObject* parent = nullptr);

    bool active() const { return m_active; }
    const SketchStrokes& strokes() const { return m_strokes; }
    const std::optional<Stroke>& current() const { return m_current; }
    const std::vector<int>& erasing() const { return m_erasing; }
    bool canUndo() const { return !m_past.empty(); }
    bool canRedo() const { return !m_future.empty(); }
    const std::optional<DrawingTarget>& editing() const { return m_editing; }
    DrawingTool tool() const { return m_tool; }
    const QString& color() const { return m_color; }
    double width() const { return m_width; }
    // Save has something to do: strokes to keep, or a card whose strokes were all erased.
    bool canSave() const { return !m_strokes.empty() || m_editing.has_value(); }

    // Starts a new, empty sketch on the current board.
    void start();
    // Opens an existing drawing card for editing: its strokes come onto the canvas at the
    // card's place and size. Does nothing for a missing card or one that is not a drawing.
    void edit(const QString& boardId, const QString& nodeId);
    void setTool(DrawingTool tool);
    void setColor(const QString& color);
    void setWidth(double width);

    // Pen gestures. The first point is always recorded; later ones only when at least minGap
    // canvas units from the last. Points are kept to one decimal.
    void beginStroke(QPointF canvasPoint);
    void extendStroke(QPointF canvasPoint, double minGap);
    void finishStroke();
    void commitStroke(Stroke stroke);

    // Eraser gestures: marks every stroke within reach of the point (half its width plus
    // extraReach); eraseStrokes takes the marked ones away as one step.
    void markNear(QPointF canvasPoint, double extraReach);
    void eraseStrokes(std::vector<int> indices);
    void eraseMarked() { eraseStrokes(m_erasing); }

    void undo();
    void redo();
    void cancel();
    void save();

Q_SIGNALS:
    void activeChanged(bool active);
    // The strokes, their history or the edited card changed.
    void strokesChanged();
    // The stroke being drawn or the strokes the eraser marked changed.
    void currentChanged();
    // Tool, colour or width.
    void penChanged();

private:
    void reset();
    void setActive(bool active);
    void replaceStrokes(SketchStrokes next);
    void boardStateChanged(const State& state, const State& previous);

    BoardStore& m_store;
    bool m_active = false;
    SketchStrokes m_strokes;
    std::optional<Stroke> m_current;
    std::vector<int> m_erasing;
    std::vector<SketchStrokes> m_past;
    std::vector<SketchStrokes> m_future;
    std::optional<DrawingTarget> m_editing;
    DrawingTool m_tool = DrawingTool::pen;
    QString m_color = QString::fromLatin1(kDefaultColor);
    double m_width = kDefaultWidth;
};

} // namespace pinora
