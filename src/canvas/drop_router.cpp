#include "canvas/drop_router.h"

#include "canvas/canvas_view.h"
#include "canvas/card_view.h"
#include "canvas/card_view_registry.h"
#include "canvas/palette/tool_payload.h"
#include "document/board_store.h"
#include "document/node_types.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace pinora {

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

CardView* DropRouter::fileTakerAt(const QPoint& viewPoint) const
{
    CardView* card = m_canvas.cardAt(viewPoint);
    return card ? card->fileTakerAt(card->mapFromScene(m_canvas.mapToScene(viewPoint))) : nullptr;
}

void DropRouter::setFileDragCard(CardView* card)
{
    if (card == m_fileDragCard)
        return;
    if (m_fileDragCard)
        m_fileDragCard->fileDragHover(false);
    m_fileDragCard = card;
    if (card)
        card->fileDragHover(true);
}

void DropRouter::enter(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    m_dragKind.reset();
    if (hasCardPayload(mime->formats())) {
        m_dragKind = kindDuringDrag(mime->formats());
        if (m_dragKind && !m_registry.has(*m_dragKind)) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (hasLocalFiles(mime)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropRouter::move(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const bool tool = mime->hasFormat(QString::fromLatin1(kNodeMime));
    if (tool ? m_dragKind && !m_registry.has(*m_dragKind) : !hasLocalFiles(mime)) {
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
    BoardStore& store = m_canvas.store();
    if (store.state().dropTarget != target)
        store.setDropTarget(target);
}

void DropRouter::leave()
{
    setFileDragCard(nullptr);
    BoardStore& store = m_canvas.store();
    if (store.state().dropTarget)
        store.setDropTarget(std::nullopt);
}

void DropRouter::drop(QDropEvent* event)
{
    BoardStore& store = m_canvas.store();
    const std::optional<DropTarget> target = store.state().dropTarget;
    if (target)
        store.setDropTarget(std::nullopt);
    const QPointF p = m_canvas.toCanvas(event->position());
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(kNodeMime))) {
        const auto kind = kindAtDrop(*mime);
        if (!kind || !m_registry.has(*kind)) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        if (*kind == NodeType::drawing) {
            Q_EMIT m_canvas.drawingRequested(p);
            return;
        }
        AddNodeOptions options;
        options.data = initialDataAtDrop(*mime);
        if (target && typeTraits(*kind).columnCapable) {
            options.index = target->index;
            store.addNode(target->boardId, *kind, {p.x(), p.y()}, options);
        } else {
            store.addNode(m_canvas.boardId(), *kind, {p.x(), p.y()}, options);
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
