#include "document/card_geometry.h"

#include "document/node_types.h"

#include <algorithm>

namespace pinora {

Size cardSize(const Node& node, double missingHeight)
{
    const DefaultSize fallback = defaultSize(node.type);
    const double width = node.width ? *node.width : node.measured ? node.measured->width : fallback.width;
    double height = missingHeight;
    if (node.height)
        height = *node.height;
    else if (node.measured)
        height = node.measured->height;
    else if (fallback.height)
        height = *fallback.height;
    return {width, height};
}

Rect cardBox(const Node& node)
{
    const Size size = cardSize(node);
    return {node.position.x, node.position.y, size.width, size.height};
}

std::optional<Rect> boundsOf(std::span<const NodePtr> nodes)
{
    if (nodes.empty())
        return std::nullopt;
    const Rect first = cardBox(*nodes.front());
    double left = first.x, top = first.y;
    double right = first.x + first.width, bottom = first.y + first.height;
    for (const NodePtr& n : nodes.subspan(1)) {
        const Rect r = cardBox(*n);
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return Rect{left, top, right - left, bottom - top};
}

bool hasTransientFields(const Node& node)
{
    return node.selected || node.dragging || node.measured || node.resizing;
}

NodePtr stripNode(const NodePtr& node)
{
    if (!node || !hasTransientFields(*node))
        return node;
    auto copy = std::make_shared<Node>(*node);
    copy->selected = false;
    copy->dragging.reset();
    copy->measured.reset();
    copy->resizing.reset();
    return copy;
}

QStringList assetIdsOf(const Node& node)
{
    QStringList out;
    if (const auto* image = node.dataAs<ImageData>()) {
        if (image->assetId)
            out << *image->assetId;
    } else if (const auto* file = node.dataAs<FileData>()) {
        if (file->assetId)
            out << *file->assetId;
    } else if (const auto* link = node.dataAs<UrlData>()) {
        if (link->preview && *link->preview) {
            const LinkPreview& preview = **link->preview;
            if (preview.imageAssetId)
                out << *preview.imageAssetId;
            if (preview.faviconAssetId)
                out << *preview.faviconAssetId;
        }
    }
    return out;
}

} // namespace pinora
