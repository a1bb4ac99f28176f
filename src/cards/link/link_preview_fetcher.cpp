#include "cards/link/link_preview_fetcher.h"

#include "canvas/canvas_view.h"
#include "cards/link/link_view.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QEvent>
#include <QGraphicsScene>

#include <algorithm>

namespace pinora {

LinkPreviewFetcher::LinkPreviewFetcher(BoardStore& store, AssetStore& assets, PreviewNetwork network,
                                       QObject* parent)
    : QObject(parent), m_store(store), m_assets(assets), m_network(std::move(network))
{
    // Checks are coalesced: a pan moves the view many times per frame.
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(0);
    connect(&m_checkTimer, &QTimer::timeout, this, &LinkPreviewFetcher::check);
}

LinkPreviewFetcher::~LinkPreviewFetcher() = default;

QString LinkPreviewFetcher::key(const QString& nodeId, const QString& address)
{
    return nodeId + QLatin1Char('\n') + address;
}

bool LinkPreviewFetcher::isRunning(const QString& nodeId, const QString& address) const
{
    return !address.isEmpty() && m_running.contains(key(nodeId, address));
}

QStringList LinkPreviewFetcher::waiting() const
{
    QStringList ids;
    for (const Waiting& w : m_waiting)
        ids << w.nodeId;
    return ids;
}

void LinkPreviewFetcher::watch(LinkView* view)
{
    m_views.insert(view, {});
    followCanvas(view->context().canvas);
    scheduleCheck();
}

void LinkPreviewFetcher::viewChanged(LinkView*)
{
    scheduleCheck();
}

void LinkPreviewFetcher::unwatch(LinkView* view)
{
    m_views.remove(view);
    const QString id = view->nodeId();
    m_waiting.erase(
        std::remove_if(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return w.nodeId == id; }),
        m_waiting.end());
    scheduleCheck();
}

void LinkPreviewFetcher::followCanvas(QObject* canvas)
{
    auto* view = qobject_cast<CanvasView*>(canvas);
    if (!view || m_canvases.contains(view))
        return;
    m_canvases.insert(view);
    connect(view, &CanvasView::viewportChanged, this, &LinkPreviewFetcher::scheduleCheck);
    connect(view, &QObject::destroyed, this, [this, view] { m_canvases.remove(view); });
    view->viewport()->installEventFilter(this);
}

bool LinkPreviewFetcher::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)
        scheduleCheck();
    return QObject::eventFilter(watched, event);
}

void LinkPreviewFetcher::scheduleCheck()
{
    if (!m_checkTimer.isActive())
        m_checkTimer.start();
}

void LinkPreviewFetcher::check()
{
    ++m_checks;
    // The area each canvas shows, with the margin, in its scene's coordinates.
    QHash<QGraphicsScene*, QList<QRectF>> areas;
    const auto areasOf = [&](QGraphicsScene* scene) -> const QList<QRectF>& {
        auto it = areas.find(scene);
        if (it == areas.end()) {
            QList<QRectF> list;
            for (QGraphicsView* v : scene->views())
                if (v->isVisible())
                    list << v->mapToScene(
                                 v->viewport()->rect().adjusted(-kMargin, -kMargin, kMargin, kMargin))
                                .boundingRect();
            it = areas.insert(scene, list);
        }
        return *it;
    };

    std::vector<Waiting> waiting;
    QSet<QString> keys;
    for (auto it = m_views.begin(); it != m_views.end(); ++it) {
        LinkView* view = it.key();
        bool shown = false;
        QRectF box;
        if (QGraphicsScene* scene = view->scene(); scene && view->isVisible()) {
            box = view->mapRectToScene(QRectF(QPointF(0, 0), view->cardSize()));
            for (const QRectF& area : areasOf(scene))
                shown = shown || area.intersects(box);
        }
        const QString address = view->dueAddress();
        const QString k = key(view->nodeId(), address);
        if (shown && !it->shown) {
            it->shownSince = m_checks;
            m_failed.remove(k); // back in view: due again
        }
        it->shown = shown;
        if (!shown || address.isEmpty() || m_running.contains(k) || m_failed.contains(k) || keys.contains(k))
            continue;
        keys.insert(k);
        waiting.push_back(
            {k, view->context().boardId, view->nodeId(), address, it->shownSince, box.topLeft()});
    }
    // In the order the cards came into view; those that came together from the top left.
    std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
        if (a.shownSince != b.shownSince)
            return a.shownSince < b.shownSince;
        if (a.at.y() != b.at.y())
            return a.at.y() < b.at.y();
        return a.at.x() < b.at.x();
    });
    m_waiting = std::move(waiting);
    while (int(m_running.size()) < kMaxRunning && !m_waiting.empty()) {
        const Waiting next = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        start(next);
    }
}

void LinkPreviewFetcher::start(const Waiting& w)
{
    m_running.insert(w.key, {w.boardId, w.nodeId, w.address});
    Q_EMIT runningChanged(w.nodeId);
    QPointer<LinkPreviewFetcher> self(this);
    // Without the fetcher (the window closed) a late result's pictures are left to the sweep.
    fetchLinkPreview(m_network, m_assets, w.address, [self, key = w.key](LinkPreviewResult result) {
        if (self)
            self->finished(key, std::move(result));
    });
}

void LinkPreviewFetcher::finished(const QString& key, LinkPreviewResult result)
{
    const auto it = m_running.constFind(key);
    if (it == m_running.cend())
        return;
    const Running r = *it;
    m_running.erase(it);
    if (!result) {
        // Nothing is known yet: tried again when the card next comes into view.
        m_failed.insert(key);
    } else {
        // Stored only on the same card, still a link to the same address with no preview yet;
        // the card may have moved to another board meanwhile.
        const State& state = m_store.state();
        QString boardId = r.boardId;
        NodePtr card;
        if (auto found = findNode(state, boardId, r.nodeId)) {
            card = found->node;
        } else {
            state.nodesByBoard.forEach([&](const QString& id, const NodeList& list) {
                if (!card)
                    if (auto other = findNode(list, r.nodeId)) {
                        card = other->node;
                        boardId = id;
                    }
            });
        }
        const auto* data = card ? card->dataAs<UrlData>() : nullptr;
        if (data && data->url == r.address && !data->preview.has_value())
            m_store.setLinkPreview(boardId, r.nodeId, *result);
        else if (*result)
            releasePreviewAssets(m_assets, **result);
    }
    Q_EMIT runningChanged(r.nodeId);
    scheduleCheck();
}

} // namespace pinora
