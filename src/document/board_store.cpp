#include "document/board_store.h"

#include "document/selectors.h"
#include "document/snapshot.h"

#include <QScopedValueRollback>

namespace pinora {

BoardStore::BoardStore(QObject* parent) : BoardStore(initialState(liveContext()), {}, parent) {}

BoardStore::BoardStore(State initial, ContextSource context, QObject* parent)
    : QObject(parent), m_state(std::move(initial)), m_context(std::move(context))
{
}

ActionContext BoardStore::context() const
{
    return m_context ? m_context() : liveContext();
}

bool BoardStore::commit(State next, bool record)
{
    if (identical(next, m_state))
        return false;
    State previous = std::exchange(m_state, std::move(next));
    if (record)
        m_history.record(snapshotOf(previous), snapshotOf(m_state));
    // Every action called while listeners hear of this change is queued (run()), so m_state
    // stays what they were handed until the last of them has returned.
    const QScopedValueRollback emitting(m_emitting, true);
    Q_EMIT stateChanged(m_state, previous);
    return true;
}

template <class F> void BoardStore::run(F&& step)
{
    if (m_emitting) {
        m_pending.emplace_back(std::forward<F>(step));
        return;
    }
    ++m_active;
    step();
    --m_active;
    runPending();
}

template <class R, class F> R BoardStore::runFor(F&& step)
{
    if (m_emitting) {
        m_pending.emplace_back([step = std::forward<F>(step)]() mutable { step(); });
        return R{};
    }
    ++m_active;
    R result = step();
    --m_active;
    runPending();
    return result;
}

void BoardStore::runPending()
{
    // Only the outermost action drains the queue, so a compound action (one that calls another)
    // finishes before what its changes set off.
    if (m_active || m_emitting)
        return;
    while (!m_pending.empty()) {
        std::function<void()> step = std::move(m_pending.front());
        m_pending.pop_front();
        ++m_active;
        step();
        --m_active;
    }
}

void BoardStore::replaceState(State state)
{
    run([this, state = std::move(state)] {
        m_resize.forget();
        commit(state, false);
    });
}

QString BoardStore::addNode(const QString& boardId, NodeType type, Point point, const AddNodeOptions& options)
{
    return runFor<QString>([=, this] {
        AddNodeResult result = pinora::addNode(m_state, context(), boardId, type, point, options);
        commit(std::move(result.state), true);
        return result.id;
    });
}

void BoardStore::updateNodePosition(const QString& boardId, const QString& nodeId, Point position)
{
    run([=, this] {
        commit(pinora::updateNodePosition(m_state, context(), boardId, nodeId, position), true);
    });
}

void BoardStore::updateNodeData(const QString& boardId, const QString& nodeId, const DataPatch& patch)
{
    run([=, this] { commit(pinora::updateNodeData(m_state, context(), boardId, nodeId, patch), true); });
}

void BoardStore::resizeNode(const QString& boardId, const QString& nodeId, const BoxPatch& patch)
{
    run([=, this] { commit(pinora::resizeNode(m_state, context(), boardId, nodeId, patch), true); });
}

void BoardStore::rotateTitle(const QString& boardId, const QString& nodeId, double rotation)
{
    run([=, this] { commit(pinora::rotateTitle(m_state, context(), boardId, nodeId, rotation), true); });
}

void BoardStore::rotateImage(const QString& boardId, const QString& nodeId, int quarterTurn)
{
    run([=, this] { commit(pinora::rotateImage(m_state, context(), boardId, nodeId, quarterTurn), true); });
}

void BoardStore::setImagesHidden(const QString& boardId, const QStringList& ids, bool hidden)
{
    run([=, this] { commit(pinora::setImagesHidden(m_state, context(), boardId, ids, hidden), true); });
}

void BoardStore::flipImage(const QString& boardId, const QString& nodeId, FlipDirection direction)
{
    run([=, this] { commit(pinora::flipImage(m_state, context(), boardId, nodeId, direction), true); });
}

void BoardStore::cropImage(const QString& boardId, const QString& nodeId, const Crop& crop, const Rect& box)
{
    run([=, this] { commit(pinora::cropImage(m_state, context(), boardId, nodeId, crop, box), true); });
}

LineEnd BoardStore::setLineEnd(const QString& boardId, const QString& nodeId, LineEnd end, Point point)
{
    return runFor<LineEnd>([=, this] {
        LineEndResult result = pinora::setLineEnd(m_state, context(), boardId, nodeId, end, point);
        commit(std::move(result.state), true);
        return result.held;
    });
}

void BoardStore::replaceDrawing(const QString& boardId, const QString& nodeId, const Rect& box,
                                const DrawingData& data)
{
    run([=, this] {
        if (data.strokes.empty()) {
            if (const auto found = findNode(m_state, boardId, nodeId);
                found && found->node->type == NodeType::drawing)
                deleteNodes(boardId, {nodeId});
            return;
        }
        commit(pinora::replaceDrawing(m_state, context(), boardId, nodeId, box, data), true);
    });
}

void BoardStore::setLinkUrl(const QString& boardId, const QString& nodeId, const QString& url)
{
    run([=, this] { commit(pinora::setLinkUrl(m_state, context(), boardId, nodeId, url), true); });
}

void BoardStore::setLinkPreview(const QString& boardId, const QString& nodeId,
                                const std::optional<LinkPreview>& preview)
{
    run([=, this] {
        // A preview arriving from the network is not the user's doing: never an undo step.
        commit(pinora::setLinkPreview(m_state, context(), boardId, nodeId, preview), false);
    });
}

void BoardStore::deleteNodes(const QString& boardId, const QStringList& ids)
{
    run([=, this] { commit(pinora::deleteNodes(m_state, boardId, ids), true); });
}

void BoardStore::applyNodeChanges(const QString& boardId, const std::vector<NodeChange>& changes)
{
    run([=, this] {
        QStringList removals;
        std::vector<NodeChange> rest;
        rest.reserve(changes.size());
        for (const NodeChange& c : changes) {
            if (c.kind == NodeChange::Kind::remove)
                removals << c.id;
            else
                rest.push_back(c);
        }
        if (!removals.isEmpty())
            deleteNodes(boardId, removals);
        if (rest.empty())
            return;
        NodeChangesResult result = pinora::applyNodeChanges(m_state, context(), boardId, rest, m_resize);
        commit(std::move(result.state), result.recorded);
    });
}

void BoardStore::setNodesLocked(const QString& boardId, const QStringList& ids, bool locked)
{
    run([=, this] { commit(pinora::setNodesLocked(m_state, context(), boardId, ids, locked), true); });
}

void BoardStore::reorderNodes(const QString& boardId, const QStringList& ids, StackEnd end)
{
    run([=, this] { commit(pinora::reorderNodes(m_state, context(), boardId, ids, end), true); });
}

void BoardStore::applyCardStyle(const QString& boardId, const QStringList& ids, const CardStyle& style)
{
    run([=, this] {
        commit(pinora::applyCardStyle(m_state, context(), boardId, ids, style, m_titleMarks), true);
    });
}

std::optional<QString> BoardStore::frameSelection(const QString& boardId, const QStringList& ids)
{
    return runFor<std::optional<QString>>([=, this] {
        FrameResult result = pinora::frameSelection(m_state, context(), boardId, ids);
        commit(std::move(result.state), true);
        return result.id;
    });
}

std::optional<CardStyle> BoardStore::cardStyleOf(const QString& boardId, const QString& nodeId) const
{
    const auto found = findNode(m_state, boardId, nodeId);
    return found ? pinora::cardStyleOf(m_state, *found->node, m_titleMarks) : std::nullopt;
}

void BoardStore::switchBoard(const QString& boardId)
{
    run([=, this] { commit(pinora::switchBoard(m_state, boardId), false); });
}

void BoardStore::revealNode(const QString& boardId, const QString& nodeId)
{
    run([=, this] { commit(pinora::revealNode(m_state, boardId, nodeId), false); });
}

void BoardStore::clearReveal()
{
    run([this] { commit(pinora::clearReveal(m_state), false); });
}

void BoardStore::renameBoard(const QString& boardId, const QString& name)
{
    run([=, this] { commit(pinora::renameBoard(m_state, context(), boardId, name), true); });
}

void BoardStore::setBoardColor(const QString& boardId, const std::optional<QString>& color)
{
    run([=, this] { commit(pinora::setBoardColor(m_state, context(), boardId, color), true); });
}

void BoardStore::setViewport(const QString& boardId, const Viewport& viewport)
{
    run([=, this] { commit(pinora::setViewport(m_state, boardId, viewport), false); });
}

void BoardStore::requestFocus(const QString& nodeId)
{
    run([=, this] { commit(pinora::requestFocus(m_state, nodeId), false); });
}

void BoardStore::clearFocus()
{
    run([this] { commit(pinora::clearFocus(m_state), false); });
}

void BoardStore::selectNodes(const QString& boardId, const QStringList& ids)
{
    run([=, this] { commit(pinora::selectNodes(m_state, boardId, ids), false); });
}

void BoardStore::setDropTarget(const std::optional<DropTarget>& target)
{
    run([=, this] { commit(pinora::setDropTarget(m_state, target), false); });
}

void BoardStore::copyNodes(const QString& boardId, const QStringList& ids)
{
    run([=, this] { commit(pinora::copyNodes(m_state, boardId, ids), false); });
}

void BoardStore::cutNodes(const QString& boardId, const QStringList& ids)
{
    run([=, this] { commit(pinora::cutNodes(m_state, boardId, ids), true); });
}

QStringList BoardStore::pasteClipboard(const QString& boardId, Point point)
{
    return runFor<QStringList>([=, this] {
        IdsResult result = pinora::pasteClipboard(m_state, context(), boardId, point);
        commit(std::move(result.state), true);
        return result.ids;
    });
}

QStringList BoardStore::importBundle(const QString& boardId, const Bundle& bundle, std::optional<Point> point)
{
    return runFor<QStringList>([=, this] {
        IdsResult result = pinora::importBundle(m_state, context(), boardId, bundle, point);
        commit(std::move(result.state), true);
        return result.ids;
    });
}

QStringList BoardStore::duplicateNodes(const QString& boardId, const QStringList& ids,
                                       const DuplicateOptions& options)
{
    return runFor<QStringList>([=, this] {
        IdsResult result = pinora::duplicateNodes(m_state, context(), boardId, ids, options);
        commit(std::move(result.state), true);
        return result.ids;
    });
}

void BoardStore::moveNodes(const QString& sourceBoardId, const QStringList& ids, const QString& targetBoardId,
                           Point point, std::optional<int> index)
{
    run([=, this] {
        commit(pinora::moveNodes(m_state, context(), sourceBoardId, ids, targetBoardId, point, index), true);
    });
}

void BoardStore::reorderNode(const QString& boardId, const QString& nodeId, int index)
{
    run([=, this] { commit(pinora::reorderNode(m_state, context(), boardId, nodeId, index), true); });
}

void BoardStore::selectChild(const QString& columnBoardId, const std::optional<QString>& nodeId)
{
    run([=, this] { commit(pinora::selectChild(m_state, columnBoardId, nodeId), false); });
}

std::optional<QString> BoardStore::groupIntoColumn(const QString& boardId, const QStringList& ids)
{
    return runFor<std::optional<QString>>([=, this] {
        GroupResult result = pinora::groupIntoColumn(m_state, context(), boardId, ids);
        commit(std::move(result.state), true);
        return result.id;
    });
}

void BoardStore::undo()
{
    run([this] {
        auto target = m_history.undo(snapshotOf(m_state));
        if (!target)
            return;
        m_resize.forget();
        commit(applySnapshot(m_state, *target), false);
    });
}

void BoardStore::redo()
{
    run([this] {
        auto target = m_history.redo(snapshotOf(m_state));
        if (!target)
            return;
        m_resize.forget();
        commit(applySnapshot(m_state, *target), false);
    });
}

void BoardStore::beginGesture()
{
    run([this] {
        if (m_history.gestureOpen())
            m_resize.forget(); // the open gesture ends here
        m_history.beginGesture(snapshotOf(m_state));
    });
}

void BoardStore::endGesture()
{
    run([this] {
        m_resize.forget();
        m_history.endGesture(snapshotOf(m_state));
    });
}

void BoardStore::clearHistory()
{
    run([this] { m_history.clear(); });
}

} // namespace pinora
