#include "canvas/canvas_view.h"

#include "canvas/canvas_accessibility.h"
#include "canvas/card_focus.h"
#include "canvas/key_text.h"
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
#include <QLineEdit>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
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

QIcon fitIcon()
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(28.0 / 24, 28.0 / 24);
    QPen pen(theme::ink, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Four corner brackets.
    p.drawPolyline(QPolygonF({{4, 9}, {4, 4}, {9, 4}}));
    p.drawPolyline(QPolygonF({{15, 4}, {20, 4}, {20, 9}}));
    p.drawPolyline(QPolygonF({{20, 15}, {20, 20}, {15, 20}}));
    p.drawPolyline(QPolygonF({{9, 20}, {4, 20}, {4, 15}}));
    pm.setDevicePixelRatio(2);
    return QIcon(pm);
}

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
    m_fitButton->setIcon(fitIcon());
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
    m_toolbars.clear();
    // They go now, not with the scene: a card being edited hands its text to the store as it
    // goes, and everything that hears of that change (the scene's own items among them) must
    // still stand.
    const QList<CardView*> views = m_items.values();
    m_items.clear();
    qDeleteAll(views);
}

double CanvasView::clampZoom(double zoom)
{
    if (!std::isfinite(zoom))
        return 1;
    return std::clamp(zoom, kMinZoom, kMaxZoom);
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
    placeToolbars();
    Q_EMIT viewportChanged(liveViewport());
}

void CanvasView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    placeToolbars();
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
    m_animationStep = connect(m_animation, &QVariantAnimation::valueChanged, this,
                              [this, from, to, zoomAnchor](const QVariant& value) {
                                  const double t = value.toDouble();
                                  Viewport v;
                                  if (zoomAnchor) {
                                      // Zooming about a fixed point: the canvas point under the anchor stays
                                      // there.
                                      v.zoom = from.zoom + (to.zoom - from.zoom) * t;
                                      const double cx = (zoomAnchor->x() - from.x) / from.zoom,
                                                   cy = (zoomAnchor->y() - from.y) / from.zoom;
                                      v.x = zoomAnchor->x() - cx * v.zoom;
                                      v.y = zoomAnchor->y() - cy * v.zoom;
                                  } else {
                                      v = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                           from.zoom + (to.zoom - from.zoom) * t};
                                  }
                                  applyViewport(v);
                              });
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    m_animation->start();
}

void CanvasView::zoomTo(double zoom, std::optional<QPointF> anchor, bool animated)
{
    const Viewport from = liveViewport();
    const QPointF a = anchor.value_or(QPointF(QAbstractScrollArea::viewport()->width() / 2.0,
                                              QAbstractScrollArea::viewport()->height() / 2.0));
    const double z = clampZoom(zoom);
    const double cx = (a.x() - from.x) / from.zoom, cy = (a.y() - from.y) / from.zoom;
    const Viewport to{a.x() - cx * z, a.y() - cy * z, z};
    animateTo(to, animated ? theme::kZoomMs : 0, a);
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
    const double z = clampZoom(zoom);
    const Viewport to{QAbstractScrollArea::viewport()->width() / 2.0 - p.x * z,
                      QAbstractScrollArea::viewport()->height() / 2.0 - p.y * z, z};
    animateTo(to, durationMs, std::nullopt);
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
    const double padding = 0.1;
    const double w = QAbstractScrollArea::viewport()->width(), h = QAbstractScrollArea::viewport()->height();
    const double zoom = clampZoom(
        std::min(w / (bounds->width() * (1 + 2 * padding)), h / (bounds->height() * (1 + 2 * padding))));
    const QPointF c = bounds->center();
    animateTo({w / 2 - c.x() * zoom, h / 2 - c.y() * zoom, zoom}, 0, std::nullopt);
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
    for (Toolbar& t : m_toolbars)
        delete t.bar.data();
    m_toolbars.clear();
    for (CardView* v : std::as_const(m_items))
        delete v;
    m_items.clear();
    m_list = {};
    m_selectedCount = 0;
    m_press = Press::None;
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
                        placeToolbars();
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
        placeToolbars();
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
    bar->setParent(this);
    bar->hide();
    m_toolbars.push_back({bar, card, side, true, false});
    QPointer<QWidget> guard(bar);
    connect(card, &QObject::destroyed, this, [guard] { delete guard.data(); });
    placeToolbars();
}

void CanvasView::setToolbarSide(QWidget* bar, ToolbarSide side)
{
    for (Toolbar& t : m_toolbars)
        if (t.bar == bar && t.side != side) {
            t.side = side;
            placeToolbar(t);
        }
}

void CanvasView::setToolbarEnabled(QWidget* bar, bool enabled)
{
    for (Toolbar& t : m_toolbars)
        if (t.bar == bar)
            t.enabled = enabled;
    placeToolbars();
}

void CanvasView::setToolbarForced(QWidget* bar, bool forced)
{
    for (Toolbar& t : m_toolbars)
        if (t.bar == bar)
            t.forced = forced;
    placeToolbars();
}

bool CanvasView::isToolbarShown(QWidget* bar) const
{
    return bar && bar->isVisible();
}

bool CanvasView::toolbarVisible(const Toolbar& t) const
{
    if (!t.bar || !t.card || !t.enabled || m_drawing)
        return false;
    return t.forced || (t.card->node()->selected && m_selectedCount == 1);
}

void CanvasView::placeToolbar(const Toolbar& t)
{
    if (!toolbarVisible(t)) {
        if (t.bar)
            t.bar->hide();
        return;
    }
    QWidget* bar = t.bar;
    bar->adjustSize();
    const QRectF box =
        mapFromScene(t.card->mapToScene(QRectF(QPointF(0, 0), t.card->cardSize()))).boundingRect();
    // The bar's contents rectangle is anchored; its margins are room for its shadow.
    const QMargins margins = bar->contentsMargins();
    const QSize size = bar->contentsRect().size();
    QPointF topLeft;
    switch (t.side) {
    case ToolbarSide::Above:
        topLeft = {box.center().x() - size.width() / 2.0, box.top() - kToolbarGap - size.height()};
        break;
    case ToolbarSide::AboveStart:
        topLeft = {box.left(), box.top() - kItemToolbarGap - size.height()};
        break;
    case ToolbarSide::Right:
        topLeft = {box.right() + kToolbarGap, box.center().y() - size.height() / 2.0};
        break;
    case ToolbarSide::Left:
        topLeft = {box.left() - kToolbarGap - size.width(), box.center().y() - size.height() / 2.0};
        break;
    }
    bar->move(QPoint(int(std::floor(topLeft.x() + 0.5)) - margins.left(),
                     int(std::floor(topLeft.y() + 0.5)) - margins.top()));
    if (!bar->isVisible())
        bar->show();
    bar->raise();
}

void CanvasView::placeToolbars()
{
    m_toolbars.erase(
        std::remove_if(m_toolbars.begin(), m_toolbars.end(), [](const Toolbar& t) { return !t.bar; }),
        m_toolbars.end());
    for (const Toolbar& t : m_toolbars)
        placeToolbar(t);
}

// ---- Background -----------------------------------------------------------------------------

void CanvasView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, m_theme.canvas());
    if (m_theme.pattern() != theme::CanvasPattern::Dots)
        return;
    const Viewport v = liveViewport();
    const double spacing = kGridSpacing * v.zoom; // device pixels between dots
    const double diameter = kDotSize * v.zoom;
    // A tile of n x n cells, n chosen so the tile is big enough to fill quickly; the brush
    // transform stretches its whole pixels to the exact fractional spacing.
    const int cells = std::max(1, int(std::ceil(16 / spacing)));
    const int tile = std::max(1, int(std::ceil(cells * spacing)));
    const double cell = double(tile) / cells;
    static QPixmap cached;
    static quint64 cachedKey = 0;
    const quint64 key = (quint64(std::lround(spacing * 1000)) << 32) ^ quint64(m_theme.grid().rgba()) ^
                        quint64(std::lround(diameter * 1000)) << 16;
    if (cachedKey != key || cached.isNull()) {
        QPixmap pm(tile, tile);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double scale = double(tile) / (cells * spacing);
        const double r = std::max(diameter * scale / 2, 0.0);
        QColor c = m_theme.grid();
        if (r < 0.5)
            c.setAlphaF(float(std::clamp(r * 2, 0.0, 1.0))); // sub-pixel dots fade instead of vanishing
        p.setBrush(c);
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                p.drawEllipse(QPointF((i + 0.5) * cell, (j + 0.5) * cell), std::max(r, 0.5),
                              std::max(r, 0.5));
        p.end();
        cached = pm;
        cachedKey = key;
    }
    painter->save();
    painter->resetTransform();
    QBrush brush(cached);
    const double stretch = cells * spacing / tile;
    // Dots sit on multiples of the spacing in canvas units, nudged to the middle of a pixel so
    // that a small dot lands on one pixel instead of smearing over four.
    const QPointF origin(v.x - spacing / 2 + 0.5, v.y - spacing / 2 + 0.5);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(stretch, stretch));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, stretch != 1);
    painter->fillRect(mapFromScene(rect).boundingRect(), brush);
    painter->restore();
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

bool CanvasView::ownsPointer(const QPoint& viewPoint) const
{
    // Parts of a card that are items of their own (resize handles, fields being edited) take
    // their presses themselves; the card body is the canvas's.
    QGraphicsItem* top = itemAt(viewPoint);
    if (!top || top == m_overlay || dynamic_cast<CardView*>(top))
        return false;
    return top->acceptedMouseButtons() & Qt::LeftButton;
}

bool CanvasView::editingText() const
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(m_scene->focusItem()))
        focus = proxy->widget() ? proxy->widget()->focusWidget() : nullptr;
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus);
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
    const double z = clampZoom(from.zoom * factor);
    const double cx = (anchor.x() - from.x) / from.zoom, cy = (anchor.y() - from.y) / from.zoom;
    applyViewport({anchor.x() - cx * z, anchor.y() - cy * z, z});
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
    m_pressPos = event->position().toPoint();
    m_pressButton = event->button();
    m_pressModifiers = event->modifiers();
    m_pressMoved = false;
    const bool pan = event->button() == Qt::MiddleButton || event->button() == Qt::RightButton ||
                     (event->button() == Qt::LeftButton && m_spaceHeld);
    CardView* card = m_drawing ? nullptr : cardAt(m_pressPos);
    if (!m_drawing && event->button() == Qt::LeftButton && !m_spaceHeld && !card && ownsPointer(m_pressPos)) {
        m_press = Press::Forwarded;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton && (card || (m_selectionBoxAt && m_selectionBoxAt(m_pressPos)))) {
        // Over a card or the selection box the menu opens at the request itself.
        m_press = Press::None;
        if (auto request = resolveMenuRequest(m_pressPos, true))
            openMenu(*request, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (pan) {
        m_press = Press::Pan;
        m_lastPanPos = m_pressPos;
        stopAnimation();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || m_drawing) {
        m_press = Press::Forwarded;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (card &&
        (ownsPointer(m_pressPos) || card->wantsPointerAt(card->mapFromScene(mapToScene(m_pressPos))))) {
        m_press = Press::Forwarded;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // Let a field being edited lose the focus (it commits) before the press acts.
    if (m_scene->focusItem())
        m_scene->setFocusItem(nullptr);
    setFocus(Qt::MouseFocusReason);
    m_cardFocus->pressed(card);
    m_pressCard = card;
    m_press = card ? Press::Card : Press::Pane;
    event->accept();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    switch (m_press) {
    case Press::Pan: {
        if (!m_pressMoved && (pos - m_pressPos).manhattanLength() <= 1)
            break;
        if (!m_pressMoved) {
            m_pressMoved = true;
            startMove();
            QAbstractScrollArea::viewport()->setCursor(Qt::ClosedHandCursor);
        }
        const QPoint d = pos - m_lastPanPos;
        m_lastPanPos = pos;
        const Viewport v = liveViewport();
        applyViewport({v.x + d.x(), v.y + d.y(), v.zoom});
        break;
    }
    case Press::Card:
    case Press::Pane:
        if ((pos - m_pressPos).manhattanLength() > kClickSlop)
            m_pressMoved = true;
        break;
    case Press::Forwarded:
        QGraphicsView::mouseMoveEvent(event);
        break;
    case Press::None:
        QGraphicsView::mouseMoveEvent(event);
        break;
    }
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    const Press press = m_press;
    m_press = Press::None;
    switch (press) {
    case Press::Pan:
        // Back to the drawing cursor after a pan in drawing mode.
        if (m_drawing)
            QAbstractScrollArea::viewport()->setCursor(m_eraserCursor ? eraserCursor()
                                                                      : QCursor(Qt::CrossCursor));
        else
            QAbstractScrollArea::viewport()->unsetCursor();
        if (m_pressMoved) {
            endMove();
        } else if (m_pressButton == Qt::RightButton) {
            if (auto request = resolveMenuRequest(m_pressPos, false))
                openMenu(*request, event->globalPosition().toPoint());
        }
        break;
    case Press::Card: {
        if (m_pressMoved || !m_pressCard)
            break;
        CardView* card = m_pressCard;
        const QString id = card->nodeId();
        const bool toggle = m_pressModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier);
        if (toggle) {
            QStringList ids = selectedIds();
            if (card->node()->selected)
                ids.removeAll(id);
            else
                ids << id;
            m_store.selectNodes(m_boardId, ids);
        } else if (!card->node()->selected || m_selectedCount != 1) {
            m_store.selectNodes(m_boardId, {id});
        }
        if (m_pressCard)
            m_pressCard->clickedAt(m_pressCard->mapFromScene(mapToScene(m_pressPos)), m_pressModifiers);
        break;
    }
    case Press::Pane:
        if (!m_pressMoved)
            m_store.selectChild(m_boardId, std::nullopt);
        break;
    case Press::Forwarded:
    case Press::None:
        QGraphicsView::mouseReleaseEvent(event);
        break;
    }
    m_pressCard.clear();
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The canvas never zooms on a double click; cards may use it.
    CardView* card = cardAt(event->position().toPoint());
    const QPoint pos = event->position().toPoint();
    if (ownsPointer(pos) || (card && card->wantsPointerAt(card->mapFromScene(mapToScene(pos))))) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    mousePressEvent(event);
    if (card && m_press == Press::Card && event->button() == Qt::LeftButton)
        card->doubleClicked(card->mapFromScene(mapToScene(pos)));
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

QStringList CanvasView::selectedIds() const
{
    QStringList ids;
    m_list.forEachChunk([&](const void*, std::span<const NodePtr> chunk) {
        for (const NodePtr& n : chunk)
            if (n->selected)
                ids << n->id;
    });
    return ids;
}

std::optional<CanvasMenuRequest> CanvasView::resolveMenuRequest(const QPoint& viewPoint, bool atPress)
{
    if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(itemAt(viewPoint)))
        if (qobject_cast<QLineEdit*>(proxy->widget()) || qobject_cast<QTextEdit*>(proxy->widget()))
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
        return CanvasMenuRequest{CanvasMenuRequest::Kind::nodes, m_boardId, selectedIds(), {}};
    }
    if (atPress && m_selectionBoxAt && m_selectionBoxAt(viewPoint)) {
        const QStringList ids = selectedIds();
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
        m_spaceHeld = true;
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        event->modifiers() == Qt::NoModifier) {
        const QStringList ids = selectedIds();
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
        m_spaceHeld = false;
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
    m_spaceHeld = false;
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
    if (on)
        QAbstractScrollArea::viewport()->setCursor(eraser ? eraserCursor() : QCursor(Qt::CrossCursor));
    else
        QAbstractScrollArea::viewport()->unsetCursor();
    placeToolbars();
}

// ---- Drops ----------------------------------------------------------------------------------------

CardView* CanvasView::fileTakerAt(const QPoint& viewPoint) const
{
    CardView* card = cardAt(viewPoint);
    return card ? card->fileTakerAt(card->mapFromScene(mapToScene(viewPoint))) : nullptr;
}

void CanvasView::setFileDragCard(CardView* card)
{
    if (card == m_fileDragCard)
        return;
    if (m_fileDragCard)
        m_fileDragCard->fileDragHover(false);
    m_fileDragCard = card;
    if (card)
        card->fileDragHover(true);
}

namespace {

// Files from the system carry local addresses; a link dragged from a browser carries a web
// address, which the canvas does not take (the pointer shows that it cannot be dropped).
bool hasLocalFiles(const QMimeData* mime)
{
    if (!mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    m_dragKind.reset();
    if (hasCardPayload(mime->formats())) {
        m_dragKind = kindDuringDrag(mime->formats());
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (hasLocalFiles(mime)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const bool tool = mime->hasFormat(QString::fromLatin1(kNodeMime));
    if (!tool && !hasLocalFiles(mime)) {
        event->ignore();
        return;
    }
    event->setDropAction(tool ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    setFileDragCard(tool ? nullptr : fileTakerAt(event->position().toPoint()));
    std::optional<DropTarget> target;
    const bool columnable = !m_dragKind || typeTraits(*m_dragKind).columnCapable;
    // Over a card that takes the files itself no column offers a place for them.
    if (m_columnTarget && columnable && !m_fileDragCard)
        target = m_columnTarget(event->position().toPoint(), m_dragKind);
    if (m_store.state().dropTarget != target)
        m_store.setDropTarget(target);
}

void CanvasView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setFileDragCard(nullptr);
    if (m_store.state().dropTarget)
        m_store.setDropTarget(std::nullopt);
    QGraphicsView::dragLeaveEvent(event);
}

void CanvasView::dropEvent(QDropEvent* event)
{
    const std::optional<DropTarget> target = m_store.state().dropTarget;
    if (target)
        m_store.setDropTarget(std::nullopt);
    const QPointF p = toCanvas(event->position());
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(kNodeMime))) {
        const auto kind = kindAtDrop(*mime);
        if (!kind) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        if (*kind == NodeType::drawing) {
            Q_EMIT drawingRequested(p);
            return;
        }
        AddNodeOptions options;
        options.data = initialDataAtDrop(*mime);
        if (target && typeTraits(*kind).columnCapable) {
            options.index = target->index;
            m_store.addNode(target->boardId, *kind, {p.x(), p.y()}, options);
        } else {
            m_store.addNode(m_boardId, *kind, {p.x(), p.y()}, options);
        }
        return;
    }
    setFileDragCard(nullptr);
    if (mime->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // A card that takes files gets the first say; what it leaves lands on the canvas.
        if (CardView* taker = fileTakerAt(event->position().toPoint());
            taker && taker->dropFiles(mime->urls()))
            return;
        if (m_fileDropHandler)
            m_fileDropHandler({mime->urls(), {p.x(), p.y()}, target});
        return;
    }
    event->ignore();
}

} // namespace pinora
