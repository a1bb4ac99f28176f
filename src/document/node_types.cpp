#include "document/node_types.h"

namespace pinora {

namespace {

constexpr std::array<const char*, kNodeTypeCount> kNames = {
    "text", "title", "image", "url", "file", "board", "todo", "column", "frame", "shape", "line", "drawing"};

} // namespace

QString nodeTypeName(NodeType type)
{
    return QString::fromLatin1(kNames[size_t(type)]);
}

std::optional<NodeType> nodeTypeFromName(const QString& name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1StringView(kNames[i]))
            return NodeType(i);
    return std::nullopt;
}

DefaultSize defaultSize(NodeType type)
{
    switch (type) {
    case NodeType::text:
        return {260, std::nullopt};
    case NodeType::title:
        return {360, std::nullopt};
    case NodeType::image:
        return {320, 200};
    case NodeType::url:
        return {320, std::nullopt};
    case NodeType::file:
        return {320, std::nullopt};
    case NodeType::board:
        return {220, 112};
    case NodeType::todo:
        return {260, std::nullopt};
    case NodeType::column:
        return {300, std::nullopt};
    case NodeType::frame:
        return {480, 320};
    case NodeType::shape:
        return {160, 160};
    case NodeType::line:
        return {264, 24};
    case NodeType::drawing:
        return {200, 200};
    }
    return {260, std::nullopt};
}

const TypeTraits& typeTraits(NodeType type)
{
    //                                      column style  w      h      scale  min size      snap
    static const std::array<TypeTraits, kNodeTypeCount> traits = {{
        /* text    */ {true, true, true, false, false, {140, 0}, true},
        /* title   */ {true, true, true, true, false, {140, 0}, true},
        /* image   */ {true, false, true, true, true, {48, 24}, true},
        /* url     */ {true, false, true, false, false, {200, 0}, true},
        /* file    */ {true, false, true, false, false, {200, 0}, true},
        /* board   */ {true, true, false, false, false, {0, 0}, true},
        /* todo    */ {true, false, true, false, false, {140, 0}, true},
        /* column  */ {false, true, true, false, false, {220, 0}, true},
        /* frame   */ {false, true, true, true, false, {48, 48}, true},
        /* shape   */ {false, true, true, true, false, {24, 24}, true},
        /* line    */ {false, true, false, false, false, {0, 0}, false},
        /* drawing */ {false, true, true, true, true, {24, 24}, true},
    }};
    return traits[size_t(type)];
}

Size minGroupSize(const Node& node)
{
    if (node.type == NodeType::title) {
        const auto* title = node.dataAs<TitleData>();
        if (title && title->rotation && *title->rotation != 0)
            return {0, 140};
    }
    return typeTraits(node.type).minGroupSize;
}

const std::array<NodeType, 11>& paletteTypes()
{
    static const std::array<NodeType, 11> order = {
        NodeType::text,  NodeType::todo,   NodeType::title, NodeType::image, NodeType::url,    NodeType::file,
        NodeType::board, NodeType::column, NodeType::frame, NodeType::shape, NodeType::drawing};
    return order;
}

} // namespace pinora
