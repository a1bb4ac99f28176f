#pragma once

#include <rapidjson/document.h>

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// What a board dump's rich text, drawings and connector lines become here: titles, note HTML,
// plain text and SVG pictures. Pure computation on the dump's values.
namespace pinora {

// Rich text and content trees nest; anything deeper than this is not read (a hostile dump
// must not exhaust the stack).
inline constexpr int kMaxContentDepth = 64;

// The ink used for strokes without a colour we know.
inline constexpr const char* kDumpInk = "#2b2a27";

struct RichTextBlock {
    int level = 0; // heading level 1-3, 0 for none
    QString align = QStringLiteral("left");
    QString text;
};

struct RichTitle {
    QString text;
    int level = 1;
    QString align;
};
struct RichNote {
    QString html;
};
// Nothing visible, a title, or a note.
using RichTextKind = std::variant<std::monostate, RichTitle, RichNote>;

// Either form of rich text (a block list or a node tree); any other value is empty.
std::vector<RichTextBlock> flattenRichText(const rapidjson::Value* richText);
RichTextKind classifyRichText(const rapidjson::Value* richText);
QString richTextPlainText(const rapidjson::Value* richText);
QString richTextNoteHtml(const rapidjson::Value* richText);

// A colour name of the dump or "#rrggbb" as a stroke colour; nothing for anything else.
std::optional<QString> strokeColor(const rapidjson::Value* value);

struct DrawingPicture {
    QString svg;
    double width = 0;
    double height = 0;
    bool rectangle = false;
    QString color;
};
std::optional<DrawingPicture> drawingPicture(const rapidjson::Value* drawing);

struct LinePicture {
    QString svg;
    double offsetX = 0; // the box's top-left relative to the element, dump units
    double offsetY = 0;
    double width = 0;
    double height = 0;
};
std::optional<LinePicture> linePicture(const rapidjson::Value* content);

// Small readers of dump values, shared by the dump import.
const rapidjson::Value* member(const rapidjson::Value* object, const char* name);
const rapidjson::Value* path(const rapidjson::Value* object, std::initializer_list<const char*> names);
std::optional<double> finiteNumber(const rapidjson::Value* value);
std::optional<QString> text(const rapidjson::Value* value);

} // namespace pinora
