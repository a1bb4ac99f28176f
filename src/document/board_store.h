#pragma once

#include "document/board_actions.h"
#include "document/bundle_actions.h"
#include "document/card_actions.h"
#include "document/card_style.h"
#include "document/node_changes.h"
#include "document/state.h"
#include "document/undo_history.h"

#include <QObject>

#include <deque>
#include <functional>
#include <optional>

namespace pinora {

// The single owner of the board document in memory. Every change is one call of a named action;
// the store replaces its state, records the undo step at its boundary and emits stateChanged
// once per replacement. Actions with nothing to do emit nothing and record nothing.
//
// One change at a time: an action called while stateChanged is being emitted (a listener
// answering a change, a view going away) waits in a queue and runs, with its own history rule,
// after every listener has heard of the change; queued actions run in the order they were
// called, and such a deferred action returns an empty result (no id). So the state a listener
// is handed never changes under it.
class BoardStore : public QObject {
    Q_OBJECT
public:
    // The context gives each action its time and ids; tests pass a fixed one.
    using ContextSource = std::function<ActionContext()>;

    explicit BoardStore(QObject* parent = nullptr);
    explicit BoardStore(State initial, ContextSource context = {}, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    UndoHistory& history() { return m_history; }
    const UndoHistory& history() const { return m_history; }

    // Replaces the whole state (a loaded or restored document); not recorded.
    void replaceState(State state);

    void setTitleMarkFunctions(TitleMarkFunctions functions) { m_titleMarks = std::move(functions); }

    // Card actions.
    QString addNode(const QString& boardId, NodeType type, Point point, const AddNodeOptions& options = {});
    void updateNodePosition(const QString& boardId, const QString& nodeId, Point position);
    void updateNodeData(const QString& boardId, const QString& nodeId, const DataPatch& patch);
    void resizeNode(const QString& boardId, const QString& nodeId, const BoxPatch& patch);
    void rotateTitle(const QString& boardId, const QString& nodeId, double rotation);
    void rotateImage(const QString& boardId, const QString& nodeId, int quarterTurn);
    void setImagesHidden(const QString& boardId, const QStringList& ids, bool hidden);
    void flipImage(const QString& boardId, const QString& nodeId, FlipDirection direction);
    void cropImage(const QString& boardId, const QString& nodeId, const Crop& crop, const Rect& box);
    LineEnd setLineEnd(const QString& boardId, const QString& nodeId, LineEnd end, Point point);
    void replaceDrawing(const QString& boardId, const QString& nodeId, const Rect& box,
                        const DrawingData& data);
    void setLinkUrl(const QString& boardId, const QString& nodeId, const QString& url);
    // A fetched preview, or null when the page has none; never an undo step.
    void setLinkPreview(const QString& boardId, const QString& nodeId,
                        const std::optional<LinkPreview>& preview);
    void deleteNodes(const QString& boardId, const QStringList& ids);
    void applyNodeChanges(const QString& boardId, const std::vector<NodeChange>& changes);
    void setNodesLocked(const QString& boardId, const QStringList& ids, bool locked);
    void reorderNodes(const QString& boardId, const QStringList& ids, StackEnd end);
    void applyCardStyle(const QString& boardId, const QStringList& ids, const CardStyle& style);
    std::optional<QString> frameSelection(const QString& boardId, const QStringList& ids);
    std::optional<CardStyle> cardStyleOf(const QString& boardId, const QString& nodeId) const;

    // Board and view actions.
    void switchBoard(const QString& boardId);
    void revealNode(const QString& boardId, const QString& nodeId);
    void clearReveal();
    void renameBoard(const QString& boardId, const QString& name);
    void setBoardColor(const QString& boardId, const std::optional<QString>& color);
    void setViewport(const QString& boardId, const Viewport& viewport);
    void requestFocus(const QString& nodeId);
    void clearFocus();
    void selectNodes(const QString& boardId, const QStringList& ids);
    void setDropTarget(const std::optional<DropTarget>& target);

    // Groups of cards between boards, columns and the clipboard.
    void copyNodes(const QString& boardId, const QStringList& ids);
    void cutNodes(const QString& boardId, const QStringList& ids);
    QStringList pasteClipboard(const QString& boardId, Point point);
    QStringList importBundle(const QString& boardId, const Bundle& bundle,
                             std::optional<Point> point = std::nullopt);
    QStringList duplicateNodes(const QString& boardId, const QStringList& ids,
                               const DuplicateOptions& options = {});
    void moveNodes(const QString& sourceBoardId, const QStringList& ids, const QString& targetBoardId,
                   Point point, std::optional<int> index = std::nullopt);
    void reorderNode(const QString& boardId, const QString& nodeId, int index);
    void selectChild(const QString& columnBoardId, const std::optional<QString>& nodeId);
    std::optional<QString> groupIntoColumn(const QString& boardId, const QStringList& ids);

    // History.
    void undo();
    void redo();
    void beginGesture();
    void endGesture();
    void clearHistory();

Q_SIGNALS:
    // After every replacement of the state, recorded or not; previous is the state before.
    void stateChanged(const pinora::State& state, const pinora::State& previous);

private:
    ActionContext context() const;
    // Replaces the state when it changed; with record, the history sees before and after.
    bool commit(State next, bool record);
    // Runs one action now, or queues it while a change is being announced.
    template <class F> void run(F&& step);
    template <class R, class F> R runFor(F&& step);
    void runPending();

    State m_state;
    UndoHistory m_history;
    GroupResize m_resize;
    TitleMarkFunctions m_titleMarks;
    ContextSource m_context;
    std::deque<std::function<void()>> m_pending;
    bool m_emitting = false;
    int m_active = 0;
};

} // namespace pinora
