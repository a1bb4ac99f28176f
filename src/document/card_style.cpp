#include "document/card_style.h"

#include "document/containment.h"
#include "document/id_set.h"
#include "document/state_edit.h"

#include <QSet>

namespace pinora {

std::optional<CardStyle> cardStyleOf(const State& s, const Node& node, const TitleMarkFunctions& marks)
{
    CardStyle style;
    style.kind = node.type;
    if (const auto* title = node.dataAs<TitleData>()) {
        style.data.fontSize = title->fontSize;
        style.data.background = title->background;
        style.data.color = title->color;
        style.data.align = title->align;
        if (marks.titleMarks)
            style.marks = marks.titleMarks(title->html);
    } else if (const auto* text = node.dataAs<TextData>()) {
        style.data.fontSize = text->fontSize;
        style.data.background = text->background;
    } else if (const auto* shape = node.dataAs<ShapeData>()) {
        style.data.shape = shape->shape;
        style.data.fill = shape->fill;
        style.data.stroke = shape->stroke;
        style.data.strokeWidth = shape->strokeWidth;
    } else if (const auto* line = node.dataAs<LineData>()) {
        style.data.stroke = std::optional<QString>(line->stroke);
        style.data.strokeWidth = line->strokeWidth;
        style.data.dashed = line->dashed;
        style.data.startCap = line->startCap;
        style.data.endCap = line->endCap;
    } else if (const auto* frame = node.dataAs<FrameData>()) {
        style.data.color = std::optional<QString>(frame->color);
    } else if (const auto* drawing = node.dataAs<DrawingData>()) {
        if (drawing->strokes.empty())
            return std::nullopt;
        const QString first = drawing->strokes.front().color;
        for (const Stroke& stroke : drawing->strokes)
            if (stroke.color.compare(first, Qt::CaseInsensitive) != 0)
                return std::nullopt;
        style.color = first;
    } else if (const auto boardId = childBoardOf(node)) {
        if (const BoardPtr* board = s.boards.find(*boardId))
            style.color = (*board)->color;
    } else {
        return std::nullopt;
    }
    return style;
}

State applyCardStyle(const State& s, const ActionContext& ctx, const QString& boardId, const QStringList& ids,
                     const CardStyle& style, const TitleMarkFunctions& marks)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list || ids.isEmpty())
        return s;
    const IdSet wanted(ids);

    if (style.kind == NodeType::board || style.kind == NodeType::column) {
        State next = s;
        for (const NodePtr& n : *list) {
            if (n->type != style.kind || !wanted.contains(n->id))
                continue;
            const auto childId = childBoardOf(*n);
            const BoardPtr* board = childId ? next.boards.find(*childId) : nullptr;
            if (!board || (*board)->color == style.color)
                continue;
            auto copy = editBoard(*board);
            copy->color = style.color;
            copy->updatedAt = ctx.now;
            next.boards = next.boards.set(*childId, copy);
        }
        return next;
    }

    const NodeList styled = list->transform([&](const NodePtr& n) -> NodePtr {
        if (n->type != style.kind || !wanted.contains(n->id))
            return n;
        NodeData data = applyPatch(*n->data, style.data);
        if (auto* title = std::get_if<TitleData>(&data)) {
            if (marks.applyTitleMarks)
                title->html = marks.applyTitleMarks(title->html, style.marks);
        } else if (auto* drawing = std::get_if<DrawingData>(&data)) {
            if (style.color)
                for (Stroke& stroke : drawing->strokes)
                    stroke.color = *style.color;
        }
        return withData(n, std::move(data), ctx.now);
    });
    return withList(s, boardId, styled);
}

} // namespace pinora
