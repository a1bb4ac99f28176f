#pragma once

#include "document/id_map.h"
#include "document/persistent_list.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The records of the board document. Every record is immutable once made and shared by
// pointer between versions of the state and the undo history.
namespace pinora {

enum class NodeType { text, title, image, url, file, board, todo, column, frame, shape, line, drawing };
inline constexpr int kNodeTypeCount = 12;

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
    Point center() const { return {x + width / 2, y + height / 2}; }
};

// Members of a stored record that this version does not know, kept as their JSON text so that a
// document written by a newer version loses nothing when it is saved here.
struct ForeignMembers {
    std::vector<std::pair<std::string, std::string>> members; // name, compact JSON value
    bool operator==(const ForeignMembers&) const = default;
};
using ForeignPtr = std::shared_ptr<const ForeignMembers>;

struct TodoItem {
    QString id;
    QString text;
    bool done = false;
    ForeignPtr foreign;
    bool operator==(const TodoItem&) const = default;
};

struct LinkPreview {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> siteName;
    QString kind = QStringLiteral("page"); // "page" or "video"
    std::optional<QString> imageAssetId;
    double imageWidth = 0;
    double imageHeight = 0;
    std::optional<QString> faviconAssetId;
    QString fetchedAt;
    ForeignPtr foreign;
    bool operator==(const LinkPreview&) const = default;
};

struct Stroke {
    QString color;
    double width = 0;
    std::vector<double> points; // x0, y0, x1, y1 ... in the drawing's natural space
    bool operator==(const Stroke&) const = default;
};

// Visible part of a picture, as fractions of its natural size.
struct Crop {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    bool operator==(const Crop&) const = default;
};

// Colour fields hold "#rrggbb"; an empty optional is the document's null (none / default).

struct TextData {
    QString html;
    double fontSize = 15;
    std::optional<QString> background;
    bool operator==(const TextData&) const = default;
};

struct TitleData {
    QString html;
    double fontSize = 24;
    std::optional<QString> background;
    std::optional<QString> color;
    QString align = QStringLiteral("center");
    std::optional<double> rotation; // -90 or 90; absent is upright
    bool operator==(const TitleData&) const = default;
};

struct ImageData {
    std::optional<QString> assetId;
    double naturalWidth = 0;
    double naturalHeight = 0;
    std::optional<Crop> crop;
    std::optional<double> rotation;
    std::optional<bool> flipH;
    std::optional<bool> flipV;
    bool hidden = false;      // written only when true
    bool transparent = false; // written only when true
    bool operator==(const ImageData&) const = default;
};

struct UrlData {
    QString url;
    // Absent: not fetched yet (a fetch is due); null: fetched, the page has no preview.
    std::optional<std::optional<LinkPreview>> preview;
    // The preview to show, or null when none was fetched or the page has none.
    const LinkPreview* shownPreview() const { return preview && *preview ? &**preview : nullptr; }
    bool operator==(const UrlData&) const = default;
};

struct FileData {
    std::optional<QString> assetId;
    QString name;
    double size = 0;
    QString mime;
    bool operator==(const FileData&) const = default;
};

struct BoardData {
    QString boardId;
    bool operator==(const BoardData&) const = default;
};

struct TodoData {
    std::vector<TodoItem> items;
    bool operator==(const TodoData&) const = default;
};

struct ColumnData {
    QString boardId;
    std::optional<bool> collapsed;
    bool operator==(const ColumnData&) const = default;
};

struct FrameData {
    QString color = QStringLiteral("#2b2a27");
    bool operator==(const FrameData&) const = default;
};

struct ShapeData {
    QString shape = QStringLiteral("square");
    std::optional<QString> fill = QStringLiteral("#2b2a27");
    std::optional<QString> stroke;
    double strokeWidth = 2;
    bool operator==(const ShapeData&) const = default;
};

struct LineData {
    QString diagonal = QStringLiteral("down");
    QString stroke = QStringLiteral("#2b2a27");
    double strokeWidth = 2;
    bool dashed = false;
    QString startCap = QStringLiteral("none");
    QString endCap = QStringLiteral("arrow");
    bool operator==(const LineData&) const = default;
};

struct DrawingData {
    std::vector<Stroke> strokes;
    double naturalWidth = 0;
    double naturalHeight = 0;
    bool operator==(const DrawingData&) const = default;
};

// Alternatives in NodeType order, so index() == int(type).
using NodeData = std::variant<TextData, TitleData, ImageData, UrlData, FileData, BoardData, TodoData,
                              ColumnData, FrameData, ShapeData, LineData, DrawingData>;
using NodeDataPtr = std::shared_ptr<const NodeData>;

// Fields laid over a card's data by updateNodeData and createNode. A field left empty is not
// touched; fields a card type does not have are ignored. For fields that may be null or absent,
// the inner optional carries the new value or its absence.
struct DataPatch {
    std::optional<QString> html;
    std::optional<double> fontSize;
    std::optional<std::optional<QString>> background;
    std::optional<std::optional<QString>> color;
    std::optional<QString> align;
    std::optional<std::optional<double>> rotation;
    std::optional<std::optional<QString>> assetId;
    std::optional<double> naturalWidth;
    std::optional<double> naturalHeight;
    std::optional<std::optional<Crop>> crop;
    std::optional<std::optional<bool>> flipH;
    std::optional<std::optional<bool>> flipV;
    std::optional<bool> hidden;
    std::optional<bool> transparent;
    std::optional<QString> url;
    std::optional<std::optional<LinkPreview>> preview;
    std::optional<QString> name;
    std::optional<double> size;
    std::optional<QString> mime;
    std::optional<std::vector<TodoItem>> items;
    std::optional<std::optional<bool>> collapsed;
    std::optional<QString> shape;
    std::optional<std::optional<QString>> fill;
    std::optional<std::optional<QString>> stroke;
    std::optional<double> strokeWidth;
    std::optional<QString> diagonal;
    std::optional<bool> dashed;
    std::optional<QString> startCap;
    std::optional<QString> endCap;
    std::optional<std::vector<Stroke>> strokes;
};

// The data with the patch laid over it, field by field.
NodeData applyPatch(const NodeData& data, const DataPatch& patch);

struct Node {
    QString id;
    NodeType type = NodeType::text;
    Point position;
    std::optional<double> width;
    std::optional<double> height;
    QString createdAt;
    QString updatedAt;
    NodeDataPtr data;
    bool draggable = true;  // false only while the card is locked; true is never written
    ForeignPtr foreign;     // unknown members of the card
    ForeignPtr dataForeign; // unknown members of its data

    // Transient: set by the canvas while the card is shown, never saved or compared.
    bool selected = false;
    std::optional<bool> dragging;
    std::optional<Size> measured;
    std::optional<bool> resizing;

    template <typename D> const D* dataAs() const { return data ? std::get_if<D>(data.get()) : nullptr; }
};
using NodePtr = std::shared_ptr<const Node>;
using NodeList = PersistentList<NodePtr>;

struct Board {
    QString id;
    QString name;
    std::optional<QString> parentBoardId; // empty only for the root board
    QString createdAt;
    QString updatedAt;
    std::optional<QString> color;
    std::optional<QString> layout; // "column" for the hidden board of a column card
    ForeignPtr foreign;

    bool isColumn() const { return layout && *layout == QLatin1String("column"); }
    bool operator==(const Board&) const = default;
};
using BoardPtr = std::shared_ptr<const Board>;

struct Viewport {
    double x = 0;
    double y = 0;
    double zoom = 1;
    bool operator==(const Viewport&) const = default;
};

using BoardMap = IdMap<BoardPtr>;
using NodesByBoard = IdMap<NodeList>;
using ViewportMap = IdMap<Viewport>;

} // namespace pinora
