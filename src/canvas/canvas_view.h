#pragma once

#include "canvas/card_view_registry.h"
#include "canvas/dot_background.h"
#include "canvas/drop_router.h"
#include "canvas/palette/tool_payload.h"
#include "canvas/pointer_router.h"
#include "canvas/theme.h"
#include "canvas/toolbar_anchors.h"
#include "canvas/viewport_geometry.h"
#include "document/records.h"
#include "document/state.h"

#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace pinora {

class BoardStore;
class CardFocusChain;

// What a context-menu request on the canvas resolved to: cards of a board, or the empty pane at
// a canvas point. The card menu (opened by whoever installs the handler) takes it from here.
struct CanvasMenuRequest {
    enum class Kind { nodes, pane };
    Kind kind = Kind::pane;
    QString boardId;
    QStringList ids;
    Point point; // pane: where the pointer was, in canvas units
};

// The canvas of the current board: cards on an unbounded plane that the user pans and zooms.
//
// One QGraphicsItem per card, made by the card-view registry, stacked in the order of the
// board's list with selected cards raised above the rest. The view keeps the record each item
// last drew and, on a store change, touches only the items whose records changed. The view
// transform is the board's viewport: a canvas point p is drawn at p * zoom + (x, y). Panning
// moves the scroll position only, so a pan step repaints without touching any card view.
//
// Layers, back to front: the background (colour and dots), the cards, the overlay layer
// (overlayLayer(), in canvas coordinates, for guides and drawing strokes), then the floating
// card toolbars, which are widgets at constant screen size.
//
// Seams for the layers above: setMenuHandler (the card menu), setFileDropHandler (file import),
// setColumnTargetResolver (columns under a drag), setPointerGestures (card drags and the
// selection rectangle), setDrawingMode (the drawing layer).
class CanvasView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kMinZoom = pinora::kMinZoom;
    static constexpr double kMaxZoom = pinora::kMaxZoom;
    static constexpr double kZoomStep = 1.2;
    static constexpr int kRestMs = 150;
    static constexpr double kPixelsPerLine = 20;
    static constexpr int kToolbarGap = pinora::kToolbarGap;
    static constexpr double kSelectedRaise = 1e7; // above every unselected card of any board
    static constexpr double kOverlayZ = 3e7;

    CanvasView(BoardStore& store, const CardViewRegistry& registry, theme::CanvasTheme& theme,
               QWidget* parent = nullptr);
    ~CanvasView() override;

    BoardStore& store() const { return m_store; }
    const QString& boardId() const { return m_boardId; }

    // The live view transform.
    Viewport liveViewport() const;
    // Sets the transform at once (zoom clamped); nothing is saved.
    void setLiveViewport(const Viewport& viewport);
    static double clampZoom(double zoom) { return pinora::clampZoom(zoom); }

    // Zoom about a point of the view (default: its centre); animated over 150 ms unless told not.
    void zoomTo(double zoom, std::optional<QPointF> anchor = std::nullopt, bool animated = true);
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Centres the view on a canvas point at a zoom, animated over durationMs (0: at once).
    void centerOn(Point canvasPoint, double zoom, int durationMs);
    // Fits every card into the view with 10% padding, within the zoom limits.
    void fitView();

    QPointF toCanvas(const QPointF& viewPoint) const;
    QPointF toView(const QPointF& canvasPoint) const;

    // Card views of the shown board.
    CardView* cardView(const QString& nodeId) const { return m_items.value(nodeId); }
    // The board's list the card views were last made for, in list order.
    const NodeList& shownNodes() const { return m_list; }
    // Counts up whenever card views are made or go.
    quint64 cardsGeneration() const { return m_cardsGeneration; }
    // Keyboard focus among the cards.
    CardFocusChain& cardFocus() const { return *m_cardFocus; }
    // Passes the keyboard focus on to the window's next (or previous) widget.
    bool leaveFocus(bool next) { return QGraphicsView::focusNextPrevChild(next); }
    int cardViewCount() const { return int(m_items.size()); }
    // The card under a point of the view, if any.
    CardView* cardAt(const QPoint& viewPoint) const;
    // Parent item for guides and drawing strokes: canvas coordinates, above every card.
    QGraphicsItem* overlayLayer() const { return m_overlay; }

    // Floating card toolbars: a widget anchored to a card, kept at constant screen size
    // kToolbarGap pixels from the card's edge, centred along it. Shown while enabled and either
    // forced or its card is the only selected card of the board. The canvas takes ownership;
    // the bar goes when its card view goes.
    using ToolbarSide = pinora::ToolbarSide;
    void addToolbar(CardView* card, QWidget* bar, ToolbarSide side = ToolbarSide::Above);
    void setToolbarSide(QWidget* bar, ToolbarSide side);
    void setToolbarEnabled(QWidget* bar, bool enabled);
    void setToolbarForced(QWidget* bar, bool forced);
    bool isToolbarShown(QWidget* bar) const;

    // Context-menu routing: the handler opens the card or pane menu at a global position. With
    // no handler installed, requests are resolved (and selection updated) but nothing opens.
    using MenuHandler = std::function<void(const CanvasMenuRequest&, const QPoint& globalPos)>;
    void setMenuHandler(MenuHandler handler) { m_menuHandler = std::move(handler); }
    // Drop routing for files: handed to the file import with the drop point and column target.
    void setFileDropHandler(DropRouter::FileDropHandler handler)
    {
        m_drops.setFileDropHandler(std::move(handler));
    }
    // The column (with insertion index) under a view point for a dragged kind; none by default.
    void setColumnTargetResolver(DropRouter::ColumnTargetResolver resolver)
    {
        m_drops.setColumnTargetResolver(std::move(resolver));
    }

    // Whether a view point lies on the box around a rectangle selection: a secondary click
    // there opens the card menu for every selected card.
    using SelectionBoxTest = std::function<bool(const QPoint&)>;
    void setSelectionBoxTest(SelectionBoxTest test) { m_selectionBoxAt = std::move(test); }
    // Card drags and the selection rectangle, told about the presses that are theirs.
    void setPointerGestures(PointerGestures* gestures) { m_pointer.setGestures(gestures); }

    // Drawing mode: cards ignore the pointer, no selection; crosshair, or the eraser cursor.
    void setDrawingMode(bool on, bool eraser = false);
    bool drawingMode() const { return m_drawing; }
    // A text field on the canvas has the keyboard: keys are its own.
    bool editingText() const;
    // Space is held down: the left button pans.
    bool spaceHeld() const { return m_pointer.spaceHeld(); }
    // How many cards of the board are selected.
    int selectedCount() const { return m_selectedCount; }

    // The empty-board hint and the fit-view button (for tests and grabs).
    QLabel* emptyHint() const { return m_hint; }
    QToolButton* fitButton() const { return m_fitButton; }

    // The canvas-menu request a secondary click at a view point resolves to (selection is
    // updated as the routing rules say); none over an editable field.
    std::optional<CanvasMenuRequest> resolveMenuRequest(const QPoint& viewPoint, bool atPress);

Q_SIGNALS:
    void viewportChanged(const pinora::Viewport& viewport);
    void moveStarted();
    void moveEnded();
    // A drop of the Drawing tool: the drawing layer switches drawing mode on.
    void drawingRequested(const QPointF& canvasPoint);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class PointerRouter;

    void onStateChanged(const State& state, const State& previous);
    // Hands the store's edit request to the card view that shows the card, once.
    void takeEditRequest(const State& state);
    // Zooms by a factor, keeping the canvas point under the anchor (view pixels) in place.
    void zoomByAt(double factor, QPointF anchor);
    void rebuild();
    void syncCards(const NodeList& list);
    void cardsChanged();
    void restack(CardView* view, size_t index);
    void reportMeasured();
    void scheduleMeasured();
    void completeLayouts();
    void applyViewport(const Viewport& viewport);
    void viewportMoved();
    void startMove();
    void endMove();
    void saveViewport();
    void updateHint();
    void placeControls();
    void handleReveal(const State& state, const State& previous);
    void animateTo(const Viewport& target, int durationMs, std::optional<QPointF> zoomAnchor);
    void stopAnimation();
    // The pointer's cursor when no gesture shows its own: drawing mode's, else the default.
    void restoreCursor();
    void openMenu(const CanvasMenuRequest& request, const QPoint& globalPos);

    BoardStore& m_store;
    const CardViewRegistry& m_registry;
    theme::CanvasTheme& m_theme;
    QGraphicsScene* m_scene;
    QGraphicsItem* m_overlay = nullptr;
    QString m_boardId;
    NodeList m_list; // the list the items were last synced to
    QHash<QString, CardView*> m_items;
    quint64 m_cardsGeneration = 0;
    CardFocusChain* m_cardFocus = nullptr;
    int m_selectedCount = 0;
    ToolbarAnchors m_toolbars{*this};
    PointerRouter m_pointer{*this};
    DropRouter m_drops{*this, m_registry};
    DotBackground m_background;

    bool m_moving = false;
    bool m_drawing = false;
    bool m_eraserCursor = false;

    QTimer m_wheelRest;
    QTimer m_measureTimer;
    QTimer m_layoutTimer;
    QVariantAnimation* m_animation = nullptr;
    QMetaObject::Connection m_animationStep;
    int m_revealTimer = 0;
    std::optional<Reveal> m_pendingReveal;
    QTimer m_revealFrame;

    QLabel* m_hint = nullptr;
    QWidget* m_controls = nullptr;
    QToolButton* m_fitButton = nullptr;

    MenuHandler m_menuHandler;
    SelectionBoxTest m_selectionBoxAt;
};

} // namespace pinora
