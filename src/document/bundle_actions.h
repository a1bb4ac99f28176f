#pragma once

#include "document/state.h"

#include <QStringList>

#include <optional>

// Actions that move groups of cards between boards, columns and the clipboard. Pure functions
// from a state to the next; nothing to do returns the input.
namespace pinora {

struct IdsResult {
    State state;
    QStringList ids;
};

State copyNodes(const State& s, const QString& boardId, const QStringList& ids);
State cutNodes(const State& s, const QString& boardId, const QStringList& ids);
// Cut cards come back with their own ids once; every later paste makes copies.
IdsResult pasteClipboard(const State& s, const ActionContext& ctx, const QString& boardId, Point point);
// Adds the bundle at the end of the board without touching the selection. The ids are the
// bundle's top-level ids, also when the board is missing.
IdsResult importBundle(const State& s, const ActionContext& ctx, const QString& boardId, const Bundle& bundle,
                       std::optional<Point> point = std::nullopt);

struct DuplicateOptions {
    Point offset{24, 24};
    bool select = true;
};
IdsResult duplicateNodes(const State& s, const ActionContext& ctx, const QString& boardId,
                         const QStringList& ids, const DuplicateOptions& options = {});

// Moves the cards (keeping their ids) to another board, centred on the point, selected. A board
// or column card is never moved into itself or below itself; a column takes only the kinds of
// card a column may hold.
State moveNodes(const State& s, const ActionContext& ctx, const QString& sourceBoardId,
                const QStringList& ids, const QString& targetBoardId, Point point,
                std::optional<int> index = std::nullopt);

// Moves one card inside its list; index is an insertion position in the list before the move.
State reorderNode(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                  int index);

// Selects exactly that card of a column board (none: clears the scope's selection).
State selectChild(const State& s, const QString& columnBoardId, const std::optional<QString>& nodeId);

struct GroupResult {
    State state;
    std::optional<QString> id; // the new column card
};
GroupResult groupIntoColumn(const State& s, const ActionContext& ctx, const QString& boardId,
                            const QStringList& ids);

} // namespace pinora
