#include "cards/card_views.h"

#include "cards/board/board_tile_view.h"
#include "cards/column/column_view.h"
#include "cards/link/link_view.h"
#include "cards/note/note_view.h"
#include "cards/note/title_view.h"
#include "cards/shape/frame_view.h"
#include "cards/shape/line_view.h"
#include "cards/shape/shape_view.h"
#include "cards/todo/todo_view.h"

namespace pinora {

void registerCardViews(CardViewRegistry& registry)
{
    registry.registerView(NodeType::text,
                          [](const CardViewContext& c, const NodePtr& n) { return new NoteView(c, n); });
    registry.registerView(NodeType::title,
                          [](const CardViewContext& c, const NodePtr& n) { return new TitleView(c, n); });
    registry.registerView(NodeType::todo,
                          [](const CardViewContext& c, const NodePtr& n) { return new TodoView(c, n); });
    registry.registerView(NodeType::board,
                          [](const CardViewContext& c, const NodePtr& n) { return new BoardTileView(c, n); });
    registry.registerView(NodeType::shape,
                          [](const CardViewContext& c, const NodePtr& n) { return new ShapeView(c, n); });
    registry.registerView(NodeType::line,
                          [](const CardViewContext& c, const NodePtr& n) { return new LineView(c, n); });
    registry.registerView(NodeType::frame,
                          [](const CardViewContext& c, const NodePtr& n) { return new FrameView(c, n); });
    // Links drawn from their stored previews; the app registers them again with the services
    // that fetch previews, load their pictures and open addresses.
    registerLinkView(registry, {});
    // A column draws its items with the views registered here.
    registry.registerView(NodeType::column, [&registry](const CardViewContext& c, const NodePtr& n) {
        return new ColumnView(c, n, registry);
    });
}

} // namespace pinora
