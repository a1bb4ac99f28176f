#pragma once

#include "document/state.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace pinora {

// Which own sizes a dimensions change sets.
enum class SetAttributes { both, width, height };

// One edit reported by the canvas while the user drags, resizes and selects.
struct NodeChange {
    enum class Kind { remove, select, position, dimensions, add, replace };
    Kind kind = Kind::position;
    QString id;
    bool selected = false;                      // select
    std::optional<Point> position;              // position
    std::optional<bool> dragging;               // position
    std::optional<Size> dimensions;             // dimensions: the laid-out size
    std::optional<SetAttributes> setAttributes; // dimensions: also set own width and/or height
    std::optional<bool> resizing;               // dimensions
    NodePtr item;                               // add, replace
    std::optional<int> index;                   // add

    static NodeChange remove(const QString& id) { return make(Kind::remove, id); }
    static NodeChange select(const QString& id, bool on)
    {
        NodeChange c = make(Kind::select, id);
        c.selected = on;
        return c;
    }
    static NodeChange move(const QString& id, Point p, std::optional<bool> dragging = std::nullopt)
    {
        NodeChange c = make(Kind::position, id);
        c.position = p;
        c.dragging = dragging;
        return c;
    }
    static NodeChange resize(const QString& id, Size size, std::optional<SetAttributes> set,
                             std::optional<bool> resizing = std::nullopt)
    {
        NodeChange c = make(Kind::dimensions, id);
        c.dimensions = size;
        c.setAttributes = set;
        c.resizing = resizing;
        return c;
    }

private:
    static NodeChange make(Kind kind, const QString& id)
    {
        NodeChange c;
        c.kind = kind;
        c.id = id;
        return c;
    }
};

// Starting boxes of the selected cards while one of them is being resized.
struct GroupResize {
    struct Start {
        Rect box;
        bool hadWidth = false;
        bool hadHeight = false;
    };
    QString boardId;
    QString leaderId;
    QHash<QString, Start> starts;
    void forget() { *this = {}; }
};

struct NodeChangesResult {
    State state;
    bool recorded = false; // a user move or resize: the history should record it
};

// Applies the canvas's changes except removals (those go through deleteNodes first). Resizing
// one of several selected cards makes the others follow, with starting boxes kept in resize.
NodeChangesResult applyNodeChanges(const State& s, const ActionContext& ctx, const QString& boardId,
                                   const std::vector<NodeChange>& changes, GroupResize& resize);

} // namespace pinora
