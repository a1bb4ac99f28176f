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
    return TodoItem{newId(), text, false, {}};
}

std::expected<NodePtr, QString> createNode(const NewNode& request)
{
    NodeData data = defaultData(request.type);
    switch (request.type) {
    case NodeType::board:
        if (!request.boardId)
            return std::unexpected(QStringLiteral("A board card needs the id of the board it opens"));
        data = BoardData{*request.boardId};
        break;
    case NodeType::column:
        if (!request.boardId)
            return std::unexpected(QStringLiteral("A column card needs the id of the board it shows"));
        data = ColumnData{*request.boardId, std::nullopt};
        break;
    case NodeType::todo: {
        TodoData todo;
        if (request.data && request.data->items && !request.data->items->empty())
            todo.items = *request.data->items;
        else
            todo.items = {newTodoItem()};
        data = todo;
        break;
    }
    case NodeType::drawing: {
        DrawingData drawing;
        drawing.naturalWidth = request.width;
        drawing.naturalHeight = request.height.value_or(request.width);
        data = request.data ? applyPatch(drawing, *request.data) : NodeData(drawing);
        break;
    }
    default:
        if (request.data)
            data = applyPatch(data, *request.data);
        break;
    }

    auto node = std::make_shared<Node>();
    node->id = request.id;
    node->type = request.type;
    node->position = request.position;
    node->width = request.width;
    node->height = request.height;
    node->createdAt = request.timestamp;
    node->updatedAt = request.timestamp;
    node->data = std::make_shared<const NodeData>(std::move(data));
    return NodePtr(std::move(node));
}

} // namespace pinora
