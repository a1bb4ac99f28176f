#pragma once

#include "document/state.h"

#include <QString>
#include <QStringList>

#include <optional>

// Board, navigation, focus and selection actions: pure functions from a state to the next.
namespace pinora {

// Opens a board that exists and is not a column board.
State switchBoard(const State& s, const QString& boardId);
// Shows the card's owner board and asks the canvas to scroll the card into view.
State revealNode(const State& s, const QString& boardId, const QString& nodeId);
State clearReveal(const State& s);

// Trimmed; an empty name becomes "Untitled board".
State renameBoard(const State& s, const ActionContext& ctx, const QString& boardId, const QString& name);
State setBoardColor(const State& s, const ActionContext& ctx, const QString& boardId,
                    const std::optional<QString>& color);
State setViewport(const State& s, const QString& boardId, const Viewport& viewport);

State requestFocus(const State& s, const QString& nodeId);
State clearFocus(const State& s);

// Exactly the listed cards of the board become selected; the rest of its scope unselected.
State selectNodes(const State& s, const QString& boardId, const QStringList& ids);

// Stored only when it differs, so hovering over the same target redraws nothing.
State setDropTarget(const State& s, const std::optional<DropTarget>& target);

// Most recent first, without repeats, at most eight.
QStringList withRecentBoard(const QStringList& recent, const QString& boardId);

} // namespace pinora
