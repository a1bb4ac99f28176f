#include "document/node_factory.h"

#include <QDateTime>
#include <QUuid>

namespace pinora {

QString newId()
{
    // QUuid draws version-4 ids from QRandomGenerator::system(), the OS's secure source.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString nowTimestamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

NodeData defaultData(NodeType type)
{
    switch (type) {
    case NodeType::text:
        return TextData{};
    case NodeType::title:
        return TitleData{};
    case NodeType::image:
        return ImageData{};
    case NodeType::url:
        return UrlData{};
    case NodeType::file:
        return FileData{};
    case NodeType::board:
        return BoardData{};
    case NodeType::todo:
        return TodoData{};
    case NodeType::column:
        return ColumnData{};
    case NodeType::frame:
        return FrameData{};
    case NodeType::shape:
        return ShapeData{};
    case NodeType::line:
        return LineData{};
    case NodeType::drawing:
        return DrawingData{};
    }
    return TextData{};
}

TodoItem newTodoItem(const QString& text)
{
    return TodoItem{newId(), text, false};
}

std::expected<NodePtr, QString> createNode(const NewNode& spec)
{
    NodeData data = defaultData(spec.type);
    switch (spec.type) {
    case NodeType::board:
        if (!spec.boardId)
            return std::unexpected(QStringLiteral("A board card needs the id of the board it opens"));
        data = BoardData{*spec.boardId};
        break;
    case NodeType::column:
        if (!spec.boardId)
            return std::unexpected(QStringLiteral("A column card needs the id of the board it shows"));
        data = ColumnData{*spec.boardId, std::nullopt};
        break;
    case NodeType::todo: {
        TodoData todo;
        if (spec.data && spec.data->items && !spec.data->items->empty())
            todo.items = *spec.data->items;
        else
            todo.items = {newTodoItem()};
        data = todo;
        break;
    }
    case NodeType::drawing: {
        DrawingData drawing;
        drawing.naturalWidth = spec.width;
        drawing.naturalHeight = spec.height.value_or(spec.width);
        data = spec.data ? applyPatch(drawing, *spec.data) : NodeData(drawing);
        break;
    }
    default:
        if (spec.data)
            data = applyPatch(data, *spec.data);
        break;
    }

    auto node = std::make_shared<Node>();
    node->id = spec.id;
    node->type = spec.type;
    node->position = spec.position;
    node->width = spec.width;
    node->height = spec.height;
    node->createdAt = spec.timestamp;
    node->updatedAt = spec.timestamp;
    node->data = std::make_shared<const NodeData>(std::move(data));
    return NodePtr(std::move(node));
}

} // namespace pinora
