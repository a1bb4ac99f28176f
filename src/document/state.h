#pragma once

#include "document/records.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pinora {

// Cards with every board below them, carried by the clipboard, duplication, moves and imports.
struct Bundle {
    std::vector<NodePtr> nodes; // top-level cards, stripped, in board order
    BoardMap boards;
    NodesByBoard nodesByBoard;
    ViewportMap viewports;
};

struct Clipboard {
    std::shared_ptr<const Bundle> bundle;
    QString mode; // "copy" or "cut"
    bool operator==(const Clipboard&) const = default;
};

struct Reveal {
    QString boardId;
    QString nodeId;
    bool operator==(const Reveal&) const = default;
};

// The board card, column (with insertion index) or breadcrumb under a dragged card.
struct DropTarget {
    QString boardId;
    QString nodeId;
    std::optional<int> index;
    bool operator==(const DropTarget&) const = default;
};

// What a stored document held that this version cannot show, kept to be written back unchanged.
struct StoredExtras {
    ForeignMembers documentMembers; // beside "state" and "version"
    ForeignMembers stateMembers;    // beside the saved fields
    // Cards of kinds this version does not know, by board, each after the card it followed.
    struct ForeignCard {
        QString afterId; // empty: at the start of the list
        std::string json;
        bool operator==(const ForeignCard&) const = default;
    };
    std::vector<std::pair<QString, std::vector<ForeignCard>>> cardsByBoard;
    bool operator==(const StoredExtras&) const = default;
};

struct State {
    // Saved with the document.
    BoardMap boards;
    NodesByBoard nodesByBoard;
    QString rootBoardId;
    QString currentBoardId;
    ViewportMap viewportByBoard;
    QStringList recentBoardIds; // most recent first, at most 8
    // Never saved.
    std::optional<QString> focusNodeId;
    std::optional<Reveal> reveal;
    std::optional<Clipboard> clipboard;
    std::optional<DropTarget> dropTarget;
    // Written back with the document; set only by loading.
    std::shared_ptr<const StoredExtras> extras;
};

// The unit of undo: the boards and their card lists.
struct Snapshot {
    BoardMap boards;
    NodesByBoard nodesByBoard;
};

inline Snapshot snapshotOf(const State& s)
{
    return {s.boards, s.nodesByBoard};
}

// True when b is a itself: every map is the same version and every small field equal. Actions
// that find nothing to do return their input, which this recognises in constant time.
bool identical(const State& a, const State& b);

// What an action needs from outside: the time of the action and fresh ids.
struct ActionContext {
    QString now;
    std::function<QString()> newId;
};

// The live context: the current time and random ids.
ActionContext liveContext();

inline constexpr int kRecentBoardsLimit = 8;

// A state with one empty board "Home" as root and current board.
State initialState(const ActionContext& ctx);

} // namespace pinora

Q_DECLARE_METATYPE(pinora::State)
