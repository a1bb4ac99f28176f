#include "canvas/canvas_view.h"

#include "canvas/canvas_accessibility.h"
#include "canvas/card_focus.h"
#include "canvas/icons.h"
#include "canvas/key_text.h"
#include "canvas/text_entry.h"
#include "document/board_store.h"
#include "document/node_types.h"
#include "document/selectors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

// Half a million canvas units each way; at the largest zoom that is still well inside the
// scroll range, and the scroll position is the pan.
constexpr double kSceneHalf = 5e5;

class OverlayLayer : public QGraphicsItem {
public:
    OverlayLayer() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

QCursor eraserCursor()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x11, 0x11, 0x11), 1.5));
    p.setBrush(QColor(255, 255, 255, 153));
    p.drawEllipse(QPointF(10, 10), 8, 8);
    return QCursor(pm, 10, 10);
}

// The controls panel in the bottom-right corner: rounded 10 px, card shadow, 28 px buttons.
class ControlsPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        theme::paintShadow(p, box, theme::radius::controls, theme::Shadow::Card);
        p.setPen(QPen(theme::line, 1));
        p.setBrush(theme::card);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::controls,
                          theme::radius::controls);
    }
};

} // namespace

CanvasView::CanvasView(BoardStore& store, const CardViewRegistry& registry, theme::CanvasTheme& theme,
                       QWidget* parent)
    : QGraphicsView(parent), m_store(store), m_registry(registry), m_theme(theme),
      m_scene(new QGraphicsScene(this)), m_animation(new QVariantAnimation(this))
{
    installCanvasAccessibility(this);
    setObjectName(QStringLiteral("canvas"));
    setAccessibleName(QStringLiteral("Canvas"));
    m_scene->setSceneRect(-kSceneHalf, -kSceneHalf, 2 * kSceneHalf, 2 * kSceneHalf);
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setScene(m_scene);
    m_cardFocus = new CardFocusChain(*this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontAdjustForAntialiasing);
    // No smooth pixmap transforms for the view as a whole: with that hint Qt's raster engine
    // blits the cards' cached drawings through its general texture path (handing tall ones to
    // its thread pool) instead of copying them. Cards smooth their own pixmaps as they draw.
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);

    // Room for the cards' cached drawings (a screenful at full size is a few megabytes).
    QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), 256 * 1024));

    m_overlay = new OverlayLayer;
    m_overlay->setZValue(kOverlayZ);
    m_scene->addItem(m_overlay);

    m_wheelRest.setSingleShot(true);
    m_wheelRest.setInterval(kRestMs);
    connect(&m_wheelRest, &QTimer::timeout, this, &CanvasView::endMove);
    m_measureTimer.setSingleShot(true);
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &CanvasView::reportMeasured);
    m_layoutTimer.setSingleShot(true);
    m_layoutTimer.setInterval(0);
    connect(&m_layoutTimer, &QTimer::timeout, this, &CanvasView::completeLayouts);
    m_revealFrame.setSingleShot(true);
    m_revealFrame.setInterval(16);
    connect(&m_revealFrame, &QTimer::timeout, this, [this] {
        if (!m_pendingReveal)
            return;
        const Reveal reveal = *m_pendingReveal;
        m_pendingReveal.reset();
        m_store.clearReveal();
        // The card shown for the reveal: the card itself, or the column card of its board.
        QString targetId = reveal.nodeId;
        if (reveal.boardId != m_boardId)
            targetId = columnCardShowing(m_list, reveal.boardId).value_or(QString());
        CardView* view = m_items.value(targetId);
        if (!view)
            return;
        const Node& n = *view->node();
        const QSizeF laid = view->cardSize();
        const double w = n.width.value_or(laid.width()), h = n.height.value_or(laid.height());
        const double zoom = liveViewport().zoom < 0.5 ? 1.0 : liveViewport().zoom;
        centerOn({n.position.x + w / 2, n.position.y + h / 2}, zoom, theme::kRevealMs);
    });

    m_animation->setEasingCurve(theme::standardEasing());
    connect(m_animation, &QVariantAnimation::finished, this, &CanvasView::endMove);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("emptyBoardHint"));
    m_hint->setText(
        QStringLiteral(
            "Drag a note, to-do, title, image, link, board, column, frame or shape from the toolbar "
            "onto the canvas, draw with the pen, or drop and paste images.\nStack cards in columns "
            "for a Kanban board. Move cards between boards with %1 and %2, or drag them onto a "
            "board tile.")
            .arg(shortcutText(Qt::CTRL | Qt::Key_X), shortcutText(Qt::CTRL | Qt::Key_V)));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setFont(theme::uiFont(13));
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral("QLabel{color:#9b9b9b;background:transparent}"));

    m_controls = new ControlsPanel(this);
    auto* layout = new QHBoxLayout(m_controls);
    layout->setContentsMargins(4 + 1, 4 + 1, 4 + 1, 4 + 1);
    m_fitButton = new QToolButton(m_controls);
    m_fitButton->setToolTip(QStringLiteral("Fit View"));
    m_fitButton->setAccessibleName(QStringLiteral("Fit View"));
    m_fitButton->setIcon(lineIcon(Icon::FitView, theme::ink, 14));
    m_fitButton->setIconSize(QSize(14, 14));
    m_fitButton->setFixedSize(28, 28);
    m_fitButton->setAutoRaise(true);
    m_fitButton->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:8px;background:#ffffff}"
                                              "QToolButton:hover{background:#f1f1f1}"));
    layout->addWidget(m_fitButton);
    connect(m_fitButton, &QToolButton::clicked, this, &CanvasView::fitView);

    connect(&m_theme, &theme::CanvasTheme::changed, this, [this] {
        resetCachedContent();
        QAbstractScrollArea::viewport()->update();
    });
    connect(&m_store, &BoardStore::stateChanged, this, &CanvasView::onStateChanged);
    rebuild();
}

CanvasView::~CanvasView()
{
    // Card views may call back into the canvas while they are deleted.
    disconnect(&m_store, nullptr, this, nullptr);
    m_pointer.setGestures(nullptr);
    m_toolbars.forget();
    // They go now, not with the scene: a card being edited hands its text to the store as it
    // goes, and everything that hears of that change (the scene's own items among them) must
    // still stand.
    const QList<CardView*> views = m_items.values();
    m_items.clear();
    qDeleteAll(views);
}

Viewport CanvasView::liveViewport() const
{
    const QTransform t = viewportTransform();
    return {t.dx(), t.dy(), transform().m11()};
}

void CanvasView::applyViewport(const Viewport& v)
{
    const double zoom = clampZoom(v.zoom);
    if (transform().m11() != zoom)
        setTransform(QTransform::fromScale(zoom, zoom));
    // The view draws p * zoom - scroll; the scroll bars hold the negated pan.
    horizontalScrollBar()->setValue(int(std::floor(-v.x + 0.5)));
    verticalScrollBar()->setValue(int(std::floor(-v.y + 0.5)));
    viewportMoved();
}

void CanvasView::setLiveViewport(const Viewport& v)
{
    stopAnimation();
    applyViewport(v);
}

void CanvasView::viewportMoved()
{
    m_toolbars.placeAll();
    Q_EMIT viewportChanged(liveViewport());
}

void CanvasView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    m_toolbars.placeAll();
}

void CanvasView::startMove()
{
    if (m_moving)
        return;
    m_moving = true;
    Q_EMIT moveStarted();
}

void CanvasView::endMove()
{
    if (!m_moving)
        return;
    m_moving = false;
    saveViewport();
    Q_EMIT moveEnded();
}

void CanvasView::saveViewport()
{
    if (m_boardId.isEmpty())
        return;
    const Viewport v = liveViewport();
    const Viewport stored = m_store.state().viewportByBoard.value(m_boardId, Viewport{});
    if (!(stored == v))
        m_store.setViewport(m_boardId, v);
}

QPointF CanvasView::toCanvas(const QPointF& viewPoint) const
{
    return viewportTransform().inverted().map(viewPoint);
}

QPointF CanvasView::toView(const QPointF& canvasPoint) const
{
    return viewportTransform().map(canvasPoint);
}

void CanvasView::stopAnimation()
{
    if (m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        endMove();
    }
}

void CanvasView::animateTo(const Viewport& target, int durationMs, std::optional<QPointF> zoomAnchor)
{
    m_animation->stop();
    const Viewport from = liveViewport();
    Viewport to = target;
    to.zoom = clampZoom(to.zoom);
    startMove();
    if (durationMs <= 0) {
        applyViewport(to);
        endMove();
        return;
    }
    disconnect(m_animationStep);
    m_animationStep =
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this, from, to, zoomAnchor](const QVariant& value) {
                    const double t = value.toDouble();
                    const double zoom = from.zoom + (to.zoom - from.zoom) * t;
                    // Zooming about a fixed point: the canvas point under it stays there.
                    if (zoomAnchor)
                        applyViewport(zoomAbout(from, zoom, *zoomAnchor));
                    else
                        applyViewport({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, zoom});
                });
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    m_animation->start();
}

void CanvasView::zoomTo(double zoom, std::optional<QPointF> anchor, bool animated)
{
    const QPointF a = anchor.value_or(QPointF(QAbstractScrollArea::viewport()->width() / 2.0,
                                              QAbstractScrollArea::viewport()->height() / 2.0));
    animateTo(zoomAbout(liveViewport(), zoom, a), animated ? theme::kZoomMs : 0, a);
}

void CanvasView::zoomIn()
{
    zoomTo(liveViewport().zoom * kZoomStep);
}
void CanvasView::zoomOut()
{
    zoomTo(liveViewport().zoom / kZoomStep);
}
void CanvasView::resetZoom()
{
    zoomTo(1);
}

void CanvasView::centerOn(Point p, double zoom, int durationMs)
{
    animateTo(centered(p, zoom, QAbstractScrollArea::viewport()->size()), durationMs, std::nullopt);
}

void CanvasView::fitView()
{
    std::optional<QRectF> bounds;
    for (CardView* v : std::as_const(m_items)) {
        const QRectF box(v->pos(), v->cardSize());
        bounds = bounds ? bounds->united(box) : box;
    }
    if (!bounds)
        return;
    animateTo(fitted(*bounds, QAbstractScrollArea::viewport()->size()), 0, std::nullopt);
}

// ---- Store following --------------------------------------------------------------------

void CanvasView::onStateChanged(const State& state, const State& previous)
{
    if (state.currentBoardId != m_boardId) {
        rebuild();
        handleReveal(state, previous);
        takeEditRequest(state);
        return;
    }
    // The canvas saves what it shows, so a stored view that changes to something else comes
    // from elsewhere (a restored backup of this board): it is shown, and left as stored.
    if (const Viewport stored = state.viewportByBoard.value(m_boardId, Viewport{});
        !(stored == previous.viewportByBoard.value(m_boardId, Viewport{})) && !(stored == liveViewport())) {
        m_animation->stop();
        m_wheelRest.stop();
        m_moving = false;
        applyViewport(stored);
    }
    const NodeList list = nodesOf(state, m_boardId);
    if (!list.sameAs(m_list))
        syncCards(list);
    // Views that show more than their own record (board tiles) hear of document changes.
    if (!state.boards.sameAs(previous.boards) || !state.nodesByBoard.sameAs(previous.nodesByBoard) ||
        state.dropTarget != previous.dropTarget) {
        for (CardView* v : std::as_const(m_items))
            v->documentChanged(state, previous);
    }
    handleReveal(state, previous);
    takeEditRequest(state);
}

void CanvasView::takeEditRequest(const State& state)
{
    if (!state.focusNodeId)
        return;
    const QString& id = *state.focusNodeId;
    CardView* target = m_items.value(id);
    for (auto it = m_items.cbegin(); !target && it != m_items.cend(); ++it)
        target = it.value()->shownCardView(id);
    // A request for a card this board does not show waits for a view that does.
    if (!target)
        return;
    // Answered first: the store clears it once every listener has seen this change.
    m_store.clearFocus();
    target->editRequested();
}

void CanvasView::rebuild()
{
    const State& s = m_store.state();
    stopAnimation();
    m_wheelRest.stop();
    m_moving = false;
    m_pendingReveal.reset();
    m_revealFrame.stop();
    setDrawingMode(false);
    m_toolbars.deleteAll();
    for (CardView* v : std::as_const(m_items))
        delete v;
    m_items.clear();
    m_list = {};
    m_selectedCount = 0;
    m_pointer.reset();
    cardsChanged();

    m_boardId = s.currentBoardId;
    applyViewport(s.viewportByBoard.value(m_boardId, Viewport{}));
    syncCards(nodesOf(s, m_boardId));
}

void CanvasView::restack(CardView* view, size_t index)
{
    view->setZValue(double(index) + (view->node()->selected ? kSelectedRaise : 0));
}

void CanvasView::syncCards(const NodeList& list)
{
    CardViewContext context{&m_store, this, m_boardId};
    // Cards well away from the view may put off their text layout (see completeLayouts).
    const QRectF near =
        mapToScene(QAbstractScrollArea::viewport()->rect()).boundingRect().adjusted(-600, -600, 600, 600);
    QHash<QString, CardView*> kept;
    kept.reserve(qsizetype(list.size()));
    int selected = 0;
    size_t index = 0;
    bool selectionChanged = false;
    bool cardsCameOrWent = false;
    list.forEachChunk([&](const void*, std::span<const NodePtr> chunk) {
        for (const NodePtr& node : chunk) {
            CardView* view = m_items.take(node->id);
            if (!view) {
                const Size size =
                    node->measured.value_or(Size{node->width.value_or(260), node->height.value_or(120)});
                context.offScreen =
                    !near.intersects(QRectF(node->position.x, node->position.y, size.width, size.height));
                view = m_registry.create(context, node);
                if (view) {
                    m_scene->addItem(view);
                    connect(view, &CardView::sizeChanged, this, [this] {
                        scheduleMeasured();
                        m_toolbars.placeAll();
                    });
                    selectionChanged |= node->selected;
                    cardsCameOrWent = true;
                    // While drawing no card takes the keyboard focus.
                    if (m_drawing)
                        view->setFlag(QGraphicsItem::ItemIsFocusable, false);
                }
            } else if (view->node() != node) {
                selectionChanged |= view->node()->selected != node->selected;
                view->setNode(node);
            }
            if (view) {
                restack(view, index);
                kept.insert(node->id, view);
            }
            selected += node->selected ? 1 : 0;
            ++index;
        }
    });
    for (CardView* gone : std::as_const(m_items)) {
        selectionChanged = true;
        cardsCameOrWent = true;
        delete gone;
    }
    m_items = std::move(kept);
    m_list = list;
    if (selected != m_selectedCount)
        selectionChanged = true;
    m_selectedCount = selected;
    if (selectionChanged)
        m_toolbars.placeAll();
    updateHint();
    scheduleMeasured();
    m_layoutTimer.start();
    if (cardsCameOrWent)
        cardsChanged();
}

void CanvasView::cardsChanged()
{
    ++m_cardsGeneration;
    accessibility::canvasCardsChanged(this);
}

void CanvasView::completeLayouts()
{
    // Lays out the cards that put it off, a slice per event-loop turn, so the board shows at
    // once and the sizes are all known shortly after.
    int budget = 64;
    for (CardView* v : std::as_const(m_items)) {
        if (v->sizeKnown())
            continue;
        if (budget-- == 0) {
            m_layoutTimer.start();
            return;
        }
        v->completeLayout();
    }
}

void CanvasView::scheduleMeasured()
{
    m_measureTimer.start();
}

void CanvasView::reportMeasured()
{
    // The laid-out sizes go back to the store as the node's measured size, one change list for
    // all cards, as other parts (reveal, moves, grouping) read the card box from there.
    std::vector<NodeChange> changes;
    for (CardView* v : std::as_const(m_items)) {
        if (!v->sizeKnown())
            continue;
        const QSizeF laid = v->cardSize();
        const Size size{laid.width(), laid.height()};
        if (v->node()->measured != size)
            changes.push_back(NodeChange::resize(v->nodeId(), size, std::nullopt));
    }
    if (!changes.empty())
        m_store.applyNodeChanges(m_boardId, changes);
}

void CanvasView::handleReveal(const State& state, const State& previous)
{
    if (state.reveal == previous.reveal && state.currentBoardId == previous.currentBoardId)
        return;
    // A pending reveal frame is dropped when the board or the reveal changes first.
    m_pendingReveal.reset();
    m_revealFrame.stop();
    if (!state.reveal || ownerBoardId(state.boards, state.reveal->boardId) != m_boardId)
        return;
    const Reveal reveal = *state.reveal;
    if (reveal.boardId == m_boardId) {
        if (!findNode(state, m_boardId, reveal.nodeId)) {
            m_store.clearReveal();
            return;
        }
        m_store.selectNodes(m_boardId, {reveal.nodeId});
    } else {
        const bool shown = columnCardShowing(nodesOf(state, m_boardId), reveal.boardId).has_value();
        if (!shown || !findNode(state, reveal.boardId, reveal.nodeId)) {
            m_store.clearReveal();
            return;
        }
        m_store.selectChild(reveal.boardId, reveal.nodeId);
    }
    m_pendingReveal = reveal;
    m_revealFrame.start();
}

void CanvasView::updateHint()
{
    m_hint->setVisible(m_list.empty());
    if (m_hint->isVisible()) {
        const int w = std::min(width() - 48, 640);
        m_hint->setFixedWidth(std::max(0, w));
        m_hint->adjustSize();
        m_hint->move((width() - m_hint->width()) / 2, (height() - m_hint->height()) / 2);
    }
}

void CanvasView::placeControls()
{
    m_controls->adjustSize();
    // 15 px from the corner, as the panel draws 4 px of shadow room around its box.
    m_controls->move(width() - m_controls->width() - 11, height() - m_controls->height() - 11);
    m_controls->raise();
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    const Viewport before = liveViewport();
    QGraphicsView::resizeEvent(event);
    // Keep the pan through the scroll range change.
    applyViewport(before);
    updateHint();
    placeControls();
}

void CanvasView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    placeControls();
    updateHint();
}

// ---- Toolbars -----------------------------------------------------------------------------

void CanvasView::addToolbar(CardView* card, QWidget* bar, ToolbarSide side)
{
    m_toolbars.add(card, bar, side);
}

void CanvasView::setToolbarSide(QWidget* bar, ToolbarSide side)
{
    m_toolbars.setSide(bar, side);
}

void CanvasView::setToolbarEnabled(QWidget* bar, bool enabled)
{
    m_toolbars.setEnabled(bar, enabled);
}

void CanvasView::setToolbarForced(QWidget* bar, bool forced)
{
    m_toolbars.setForced(bar, forced);
}

bool CanvasView::isToolbarShown(QWidget* bar) const
{
    return bar && bar->isVisible();
}

// ---- Background -----------------------------------------------------------------------------

void CanvasView::drawBackground(QPainter* painter, const QRectF& rect)
{
    m_background.paint(*painter, rect, mapFromScene(rect).boundingRect(), liveViewport(), m_theme,
                       QAbstractScrollArea::viewport()->size());
}

// ---- Input ------------------------------------------------------------------------------------

CardView* CanvasView::cardAt(const QPoint& viewPoint) const
{
    const QPointF scenePoint = mapToScene(viewPoint);
    for (QGraphicsItem* item : items(viewPoint)) {
        for (QGraphicsItem* i = item; i; i = i->parentItem()) {
            if (auto* card = dynamic_cast<CardView*>(i)) {
                // A card shown inside another (a column's items) is part of that card here.
                for (QGraphicsItem* up = card->parentItem(); up; up = up->parentItem())
                    if (auto* outer = dynamic_cast<CardView*>(up))
                        card = outer;
                if (card->pointerAreaOutsideBox() ||
                    QRectF(QPointF(0, 0), card->cardSize()).contains(card->mapFromScene(scenePoint)))
                    return card;
                break;
            }
        }
    }
    return nullptr;
}

bool CanvasView::editingText() const
{
    return isTextEntry(this) || isTextEntry(QApplication::focusWidget());
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        // A pinch (or Ctrl with the wheel) zooms about the pointer. Trackpads report pixels
        // (2^(-0.02 dy)); a wheel notch is a fifth of a doubling.
        double factor;
        if (!pixels.isNull())
            factor = std::pow(2.0, 0.02 * pixels.y());
        else
            factor = std::pow(2.0, 0.2 * angle.y() / 120.0);
        zoomByAt(factor, event->position());
    } else {
        // Scrolling pans by half the distance; a notch is wheelScrollLines lines of 20 px.
        QPointF delta;
        if (!pixels.isNull())
            delta = QPointF(pixels) / 2;
        else
            delta = QPointF(angle) / 120.0 * QApplication::wheelScrollLines() * kPixelsPerLine / 2;
        if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
            delta = QPointF(delta.y(), 0);
        stopAnimation();
        startMove();
        const Viewport v = liveViewport();
        applyViewport({v.x + delta.x(), v.y + delta.y(), v.zoom});
    }
    m_wheelRest.start();
    event->accept();
}

void CanvasView::zoomByAt(double factor, QPointF anchor)
{
    stopAnimation();
    startMove();
    // Applied at once; the viewport is saved when the zoom comes to rest.
    const Viewport from = liveViewport();
    applyViewport(zoomAbout(from, from.zoom * factor, anchor));
}

bool CanvasView::viewportEvent(QEvent* event)
{
    // A trackpad pinch, where the platform reports it as a gesture: its value is the change of
    // scale since the last event.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && std::isfinite(gesture->value())) {
            zoomByAt(1 + gesture->value(), gesture->position());
            m_wheelRest.start();
            event->accept();
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (!m_pointer.press(event))
        QGraphicsView::mousePressEvent(event);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pointer.move(event))
        QGraphicsView::mouseMoveEvent(event);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pointer.release(event))
        QGraphicsView::mouseReleaseEvent(event);
}

void CanvasView::restoreCursor()
{
    if (m_drawing)
        QAbstractScrollArea::viewport()->setCursor(m_eraserCursor ? eraserCursor()
                                                                  : QCursor(Qt::CrossCursor));
    else
        QAbstractScrollArea::viewport()->unsetCursor();
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The canvas never zooms on a double click; cards may use it. A double click no item takes
    // is routed as a press (that never drags), then told to the card.
    if (m_pointer.itemsTakeDoubleClick(event)) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    if (!m_pointer.press(event, false))
        QGraphicsView::mousePressEvent(event);
    m_pointer.doubleClicked(event);
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event)
{
    // Menus open from the pointer handling above; the system menu is always suppressed except
    // over an editable field, which keeps its own.
    if (editingText()) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (auto request = resolveMenuRequest(event->pos(), true))
            openMenu(*request, event->globalPos());
    }
    event->accept();
}

std::optional<CanvasMenuRequest> CanvasView::resolveMenuRequest(const QPoint& viewPoint, bool atPress)
{
    if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(itemAt(viewPoint)))
        if (isTextEntry(proxy->widget()))
            return std::nullopt;
    if (CardView* card = cardAt(viewPoint)) {
        if (!atPress)
            return std::nullopt;
        const QPointF local = card->mapFromScene(mapToScene(viewPoint));
        // A card inside a column: the column's board and that child alone.
        if (const QString child = card->childIdAt(local); !child.isEmpty()) {
            if (const CardView* item = card->shownCardView(child)) {
                const QString& columnBoard = item->context().boardId;
                const auto found = findNode(m_store.state(), columnBoard, child);
                if (!found || !found->node->selected)
                    m_store.selectChild(columnBoard, child);
                return CanvasMenuRequest{CanvasMenuRequest::Kind::nodes, columnBoard, {child}, {}};
            }
        }
        const QString id = card->nodeId();
        if (!card->node()->selected) {
            m_store.selectNodes(m_boardId, {id});
            return CanvasMenuRequest{CanvasMenuRequest::Kind::nodes, m_boardId, {id}, {}};
        }
        return CanvasMenuRequest{CanvasMenuRequest::Kind::nodes, m_boardId, selectedIds(m_list), {}};
    }
    if (atPress && m_selectionBoxAt && m_selectionBoxAt(viewPoint)) {
        const QStringList ids = selectedIds(m_list);
        if (ids.isEmpty())
            return std::nullopt;
        return CanvasMenuRequest{CanvasMenuRequest::Kind::nodes, m_boardId, ids, {}};
    }
    const QPointF p = toCanvas(viewPoint);
    return CanvasMenuRequest{CanvasMenuRequest::Kind::pane, m_boardId, {}, {p.x(), p.y()}};
}

void CanvasView::openMenu(const CanvasMenuRequest& request, const QPoint& globalPos)
{
    if (m_menuHandler)
        m_menuHandler(request, globalPos);
}

namespace {

// How far an arrow key pans the board, in screen pixels.
constexpr double kKeyPan = 40;

} // namespace

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    if (editingText()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_pointer.setSpaceHeld(true);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        event->modifiers() == Qt::NoModifier) {
        const QStringList ids = selectedIds(m_list);
        if (!ids.isEmpty())
            m_store.deleteNodes(m_boardId, ids);
        event->accept();
        return;
    }
    // Arrow and Page keys that no card took pan the board, as a real pan kept with its view
    // (never a scroll of the view alone, which the board would forget).
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const double page = QAbstractScrollArea::viewport()->height() * 0.9;
        QPointF delta;
        switch (event->key()) {
        case Qt::Key_Left:
            delta = {kKeyPan, 0};
            break;
        case Qt::Key_Right:
            delta = {-kKeyPan, 0};
            break;
        case Qt::Key_Up:
            delta = {0, kKeyPan};
            break;
        case Qt::Key_Down:
            delta = {0, -kKeyPan};
            break;
        case Qt::Key_PageUp:
            delta = {0, page};
            break;
        case Qt::Key_PageDown:
            delta = {0, -page};
            break;
        default:
            break;
        }
        if (!delta.isNull()) {
            stopAnimation();
            startMove();
            const Viewport v = liveViewport();
            applyViewport({v.x + delta.x(), v.y + delta.y(), v.zoom});
            m_wheelRest.start(); // saved once the keys come to rest
            event->accept();
            return;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_pointer.setSpaceHeld(false);
        event->accept();
        return;
    }
    QGraphicsView::keyReleaseEvent(event);
}

void CanvasView::focusInEvent(QFocusEvent* event)
{
    m_cardFocus->canvasFocusStarting();
    QGraphicsView::focusInEvent(event);
    m_cardFocus->canvasFocused(event->reason());
}

void CanvasView::focusOutEvent(QFocusEvent* event)
{
    m_pointer.focusLost();
    QGraphicsView::focusOutEvent(event);
}

void CanvasView::setDrawingMode(bool on, bool eraser)
{
    m_drawing = on;
    m_eraserCursor = on && eraser;
    for (CardView* v : std::as_const(m_items)) {
        v->setAcceptedMouseButtons(on ? Qt::NoButton : Qt::AllButtons);
        v->setFlag(QGraphicsItem::ItemIsFocusable, !on);
    }
    restoreCursor();
    m_toolbars.placeAll();
}

// ---- Drops ----------------------------------------------------------------------------------------

void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    m_drops.enter(event);
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event)
{
    m_drops.move(event);
}

void CanvasView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_drops.leave();
    QGraphicsView::dragLeaveEvent(event);
}

void CanvasView::dropEvent(QDropEvent* event)
{
    m_drops.drop(event);
}

} // namespace pinora
