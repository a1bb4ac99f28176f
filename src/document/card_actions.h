#pragma once

#include "document/state.h"

#include <QString>
#include <QStringList>

#include <optional>

// Card actions: pure functions from a state to the next. Each returns its input unchanged when
// there is nothing to do (missing board or card, wrong kind, no change).
namespace pinora {

struct AddNodeOptions {
    std::optional<double> width = {};
    std::optional<double> height = {};
    std::optional<DataPatch> data = {};
    std::optional<int> index = {};
    bool focus = true;
};

struct AddNodeResult {
    State state;
    QString id; // given even when the board is missing and nothing was added
};

// Centres the card horizontally on the point with its top 16 units above it, selected alone.
// Board and column cards get their own new board.
AddNodeResult addNode(const State& s, const ActionContext& ctx, const QString& boardId, NodeType type,
                      Point point, const AddNodeOptions& options = {});

State updateNodePosition(const State& s, const ActionContext& ctx, const QString& boardId,
                         const QString& nodeId, Point position);
State updateNodeData(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                     const DataPatch& patch);

// Top-level fields for resizeNode; an inner empty optional removes the size.
struct BoxPatch {
    std::optional<std::optional<double>> width;
    std::optional<std::optional<double>> height;
    std::optional<Point> position;
};
State resizeNode(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                 const BoxPatch& patch);

State rotateTitle(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                  double rotation);
State rotateImage(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                  int quarterTurn);
State setImagesHidden(const State& s, const ActionContext& ctx, const QString& boardId,
                      const QStringList& ids, bool hidden);

enum class FlipDirection { horizontal, vertical };
State flipImage(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                FlipDirection direction);
State cropImage(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                const Crop& crop, const Rect& box);

enum class LineEnd { start, end };
struct LineEndResult {
    State state;
    LineEnd held; // the end under the pointer now: the other one after the ends swapped
};
LineEndResult setLineEnd(const State& s, const ActionContext& ctx, const QString& boardId,
                         const QString& nodeId, LineEnd end, Point point);
// Both ends of a line card in canvas coordinates.
std::pair<Point, Point> lineEnds(const Node& line);

// With no strokes the drawing is deleted.
State replaceDrawing(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                     const Rect& box, const DrawingData& data);

State setLinkUrl(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                 const QString& url);
State setLinkPreview(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                     const std::optional<LinkPreview>& preview);

State deleteNodes(const State& s, const QString& boardId, const QStringList& ids);

State setNodesLocked(const State& s, const ActionContext& ctx, const QString& boardId, const QStringList& ids,
                     bool locked);

enum class StackEnd { front, back };
State reorderNodes(const State& s, const ActionContext& ctx, const QString& boardId, const QStringList& ids,
                   StackEnd end);

struct FrameResult {
    State state;
    std::optional<QString> id; // none when nothing was framed
};
FrameResult frameSelection(const State& s, const ActionContext& ctx, const QString& boardId,
                           const QStringList& ids);

} // namespace pinora
