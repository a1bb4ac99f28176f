#include "document/records.h"

namespace pinora {

namespace {

template <typename F, typename P> void take(F& field, const P& patched)
{
    if (patched)
        field = *patched;
}

void lay(TextData& d, const DataPatch& p)
{
    take(d.html, p.html);
    take(d.fontSize, p.fontSize);
    take(d.background, p.background);
}

void lay(TitleData& d, const DataPatch& p)
{
    take(d.html, p.html);
    take(d.fontSize, p.fontSize);
    take(d.background, p.background);
    take(d.color, p.color);
    take(d.align, p.align);
    take(d.rotation, p.rotation);
}

void lay(ImageData& d, const DataPatch& p)
{
    take(d.assetId, p.assetId);
    take(d.naturalWidth, p.naturalWidth);
    take(d.naturalHeight, p.naturalHeight);
    take(d.crop, p.crop);
    take(d.rotation, p.rotation);
    take(d.flipH, p.flipH);
    take(d.flipV, p.flipV);
    take(d.hidden, p.hidden);
    take(d.transparent, p.transparent);
}

void lay(UrlData& d, const DataPatch& p)
{
    take(d.url, p.url);
    take(d.preview, p.preview);
}

void lay(FileData& d, const DataPatch& p)
{
    take(d.assetId, p.assetId);
    take(d.name, p.name);
    take(d.size, p.size);
    take(d.mime, p.mime);
}

// The board a board or column card opens is fixed when the card is made.
void lay(BoardData&, const DataPatch&) {}

void lay(TodoData& d, const DataPatch& p)
{
    take(d.items, p.items);
}

void lay(ColumnData& d, const DataPatch& p)
{
    take(d.collapsed, p.collapsed);
}

void lay(FrameData& d, const DataPatch& p)
{
    // A frame always has an outline colour; null is not one.
    if (p.color && *p.color)
        d.color = **p.color;
}

void lay(ShapeData& d, const DataPatch& p)
{
    take(d.shape, p.shape);
    take(d.fill, p.fill);
    take(d.stroke, p.stroke);
    take(d.strokeWidth, p.strokeWidth);
}

void lay(LineData& d, const DataPatch& p)
{
    take(d.diagonal, p.diagonal);
    if (p.stroke && *p.stroke)
        d.stroke = **p.stroke;
    take(d.strokeWidth, p.strokeWidth);
    take(d.dashed, p.dashed);
    take(d.startCap, p.startCap);
    take(d.endCap, p.endCap);
}

void lay(DrawingData& d, const DataPatch& p)
{
    take(d.strokes, p.strokes);
    take(d.naturalWidth, p.naturalWidth);
    take(d.naturalHeight, p.naturalHeight);
}

} // namespace

NodeData applyPatch(const NodeData& data, const DataPatch& patch)
{
    NodeData out = data;
    std::visit([&](auto& d) { lay(d, patch); }, out);
    return out;
}

} // namespace pinora
