#pragma once

#include "document/palette.h"
#include "document/records.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The stored fields of each card kind's data and of the records nested in it, described once:
// the stored name, the member, how the value is stored, and the DataPatch member that changes
// it. The writer, both readers and applyPatch follow these tables, all at compile time; a
// field's default is the record's own initial value. Rows are in the order the fields are
// written, which is also the order the direct reader expects them in.
namespace pinora::fields {

// How a value is stored.
struct Text {};         // text; always written
struct NullableText {}; // text or null; always written
struct Number {};       // always written
struct OptNumber {};    // written when set; null reads as unset
struct Turn {};         // an angle: written when set; null and 0 read as unset (upright)
struct Flag {};         // always written
struct FlagIfTrue {};   // written only when true
struct OptFlag {};      // written when set; null reads as unset
struct Numbers {};      // a list of numbers; anything else in the list is passed over
struct Record {};       // a nested record, written when set; null reads as unset
struct Records {};      // a list of nested records
struct Fetched {};      // absent until fetched, then a nested record or null for none

// A stored name as a template argument, so its text and length are constants where it is used.
template <size_t N> struct Name {
    char text[N];
    constexpr Name(const char (&s)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// One row: a field stored under `name`, held in `member`, stored as `How`, changed by the
// DataPatch member `patch` (none: the field is fixed when the card is made).
template <Name StoredName, auto Member, typename How, auto Patch = nullptr> struct Field {
    static constexpr std::string_view name = StoredName.view();
    static constexpr auto member = Member;
    static constexpr auto patch = Patch;
    using how = How;
    template <typename R> static constexpr auto& of(R& record) { return record.*Member; }
};

template <typename... F> struct List {
    static constexpr size_t size = sizeof...(F);
};

// Calls f(Field{}) for each row, in order.
template <typename... F, typename Fn> constexpr void forEach(List<F...>, Fn&& f)
{
    (f(F{}), ...);
}
// Calls f(std::integral_constant<size_t, I>{}, Field{}) for each row I, in order.
template <typename... F, typename Fn> constexpr void forEachIndexed(List<F...>, Fn&& f)
{
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (f(std::integral_constant<size_t, I>{}, F{}), ...);
    }
    (std::index_sequence_for<F...>{});
}
// Calls f(Field{}) for row i only.
template <typename... F, typename Fn> constexpr void at(List<F...>, int i, Fn&& f)
{
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (void)((i == int(I) ? (f(F{}), true) : false) || ...);
    }
    (std::index_sequence_for<F...>{});
}

// Schema<R>::Fields lists the rows of record R. Nested records also say where their unknown
// members are kept (`foreign`; without it they are dropped), what reading problems call them
// (`part`, `element`) and, where reading starts from other values than the record's own, `blank`.
template <typename R> struct Schema;

// ---------------------------------------------------------------- card kinds

template <> struct Schema<TextData> {
    using Fields = List<Field<"html", &TextData::html, Text, &DataPatch::html>,
                        Field<"fontSize", &TextData::fontSize, Number, &DataPatch::fontSize>,
                        Field<"background", &TextData::background, NullableText, &DataPatch::background>>;
};

template <> struct Schema<TitleData> {
    using Fields = List<Field<"html", &TitleData::html, Text, &DataPatch::html>,
                        Field<"fontSize", &TitleData::fontSize, Number, &DataPatch::fontSize>,
                        Field<"background", &TitleData::background, NullableText, &DataPatch::background>,
                        Field<"color", &TitleData::color, NullableText, &DataPatch::color>,
                        Field<"align", &TitleData::align, Text, &DataPatch::align>,
                        Field<"rotation", &TitleData::rotation, Turn, &DataPatch::rotation>>;
};

template <> struct Schema<ImageData> {
    using Fields = List<Field<"assetId", &ImageData::assetId, NullableText, &DataPatch::assetId>,
                        Field<"naturalWidth", &ImageData::naturalWidth, Number, &DataPatch::naturalWidth>,
                        Field<"naturalHeight", &ImageData::naturalHeight, Number, &DataPatch::naturalHeight>,
                        Field<"crop", &ImageData::crop, Record, &DataPatch::crop>,
                        Field<"rotation", &ImageData::rotation, OptNumber, &DataPatch::rotation>,
                        Field<"flipH", &ImageData::flipH, OptFlag, &DataPatch::flipH>,
                        Field<"flipV", &ImageData::flipV, OptFlag, &DataPatch::flipV>,
                        Field<"hidden", &ImageData::hidden, FlagIfTrue, &DataPatch::hidden>,
                        Field<"transparent", &ImageData::transparent, FlagIfTrue, &DataPatch::transparent>>;
};

template <> struct Schema<UrlData> {
    using Fields = List<Field<"url", &UrlData::url, Text, &DataPatch::url>,
                        Field<"preview", &UrlData::preview, Fetched, &DataPatch::preview>>;
};

template <> struct Schema<FileData> {
    using Fields = List<Field<"assetId", &FileData::assetId, NullableText, &DataPatch::assetId>,
                        Field<"name", &FileData::name, Text, &DataPatch::name>,
                        Field<"size", &FileData::size, Number, &DataPatch::size>,
                        Field<"mime", &FileData::mime, Text, &DataPatch::mime>>;
};

template <> struct Schema<BoardData> {
    using Fields = List<Field<"boardId", &BoardData::boardId, Text>>;
};

template <> struct Schema<TodoData> {
    using Fields = List<Field<"items", &TodoData::items, Records, &DataPatch::items>>;
};

template <> struct Schema<ColumnData> {
    using Fields = List<Field<"boardId", &ColumnData::boardId, Text>,
                        Field<"collapsed", &ColumnData::collapsed, OptFlag, &DataPatch::collapsed>>;
};

// A frame always has an outline colour: a patch of null leaves it as it is (as for a line's stroke).
template <> struct Schema<FrameData> {
    using Fields = List<Field<"color", &FrameData::color, Text, &DataPatch::color>>;
};

template <> struct Schema<ShapeData> {
    using Fields = List<Field<"shape", &ShapeData::shape, Text, &DataPatch::shape>,
                        Field<"fill", &ShapeData::fill, NullableText, &DataPatch::fill>,
                        Field<"stroke", &ShapeData::stroke, NullableText, &DataPatch::stroke>,
                        Field<"strokeWidth", &ShapeData::strokeWidth, Number, &DataPatch::strokeWidth>>;
};

template <> struct Schema<LineData> {
    using Fields = List<Field<"diagonal", &LineData::diagonal, Text, &DataPatch::diagonal>,
                        Field<"stroke", &LineData::stroke, Text, &DataPatch::stroke>,
                        Field<"strokeWidth", &LineData::strokeWidth, Number, &DataPatch::strokeWidth>,
                        Field<"dashed", &LineData::dashed, Flag, &DataPatch::dashed>,
                        Field<"startCap", &LineData::startCap, Text, &DataPatch::startCap>,
                        Field<"endCap", &LineData::endCap, Text, &DataPatch::endCap>>;
};

template <> struct Schema<DrawingData> {
    using Fields =
        List<Field<"strokes", &DrawingData::strokes, Records, &DataPatch::strokes>,
             Field<"naturalWidth", &DrawingData::naturalWidth, Number, &DataPatch::naturalWidth>,
             Field<"naturalHeight", &DrawingData::naturalHeight, Number, &DataPatch::naturalHeight>>;
};

// ---------------------------------------------------------------- nested records

template <> struct Schema<LinkPreview> {
    using Fields =
        List<Field<"title", &LinkPreview::title, NullableText>,
             Field<"description", &LinkPreview::description, NullableText>,
             Field<"siteName", &LinkPreview::siteName, NullableText>, Field<"kind", &LinkPreview::kind, Text>,
             Field<"imageAssetId", &LinkPreview::imageAssetId, NullableText>,
             Field<"imageWidth", &LinkPreview::imageWidth, Number>,
             Field<"imageHeight", &LinkPreview::imageHeight, Number>,
             Field<"faviconAssetId", &LinkPreview::faviconAssetId, NullableText>,
             Field<"fetchedAt", &LinkPreview::fetchedAt, Text>>;
    static constexpr auto foreign = &LinkPreview::foreign;
    static constexpr const char* part = " preview";
};

template <> struct Schema<Crop> {
    using Fields = List<Field<"x", &Crop::x, Number>, Field<"y", &Crop::y, Number>,
                        Field<"width", &Crop::width, Number>, Field<"height", &Crop::height, Number>>;
    static constexpr const char* part = " crop";
};

template <> struct Schema<TodoItem> {
    using Fields = List<Field<"id", &TodoItem::id, Text>, Field<"text", &TodoItem::text, Text>,
                        Field<"done", &TodoItem::done, Flag>>;
    static constexpr auto foreign = &TodoItem::foreign;
    static constexpr const char* part = " item";
    static constexpr const char* element = "a to-do item";
};

template <> struct Schema<Stroke> {
    using Fields = List<Field<"color", &Stroke::color, Text>, Field<"width", &Stroke::width, Number>,
                        Field<"points", &Stroke::points, Numbers>>;
    static constexpr const char* part = " stroke";
    static constexpr const char* element = "a stroke";
    // A stroke stored without them is drawn in ink, 4 units wide.
    static Stroke blank()
    {
        static const QString ink = QString::fromLatin1(kInk);
        return Stroke{ink, 4, {}};
    }
};

// ---------------------------------------------------------------- helpers

// The record a reader starts from: every field at its default.
template <typename R> R blank()
{
    if constexpr (requires { Schema<R>::blank(); })
        return Schema<R>::blank();
    else
        return R{};
}

// Where a nested record keeps its unknown members, or null where they are dropped (a card's
// data has none of its own: the card keeps them).
template <typename R> auto foreignOf(R& record)
{
    using Plain = std::remove_const_t<R>;
    if constexpr (requires { Schema<Plain>::foreign; })
        return &(record.*Schema<Plain>::foreign);
    else
        return static_cast<std::conditional_t<std::is_const_v<R>, const ForeignPtr*, ForeignPtr*>>(nullptr);
}

// What reading problems call the record: " data" for a card's data.
template <typename R> constexpr const char* partOf()
{
    if constexpr (requires { Schema<R>::part; })
        return Schema<R>::part;
    else
        return " data";
}

// The record type of a nested field and the element type of a list.
template <typename T> struct Nested {
    using type = T;
};
template <typename T> struct Nested<std::vector<T>> {
    using type = T;
};
template <typename T> struct Nested<std::optional<T>> {
    using type = typename Nested<T>::type;
};
template <typename T> using NestedOf = typename Nested<std::remove_cvref_t<T>>::type;

// For static_assert in the branches that handle each way of storing.
template <typename How> inline constexpr bool unknownHow = false;

// Calls f(std::type_identity<D>{}) for the data record D of each card kind, in NodeType order.
template <typename Fn> constexpr void forEachKind(Fn&& f)
{
    [&]<size_t... K>(std::index_sequence<K...>)
    {
        (f(std::type_identity<std::variant_alternative_t<K, NodeData>>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<NodeData>>{});
}

// f(std::type_identity<D>{}) for the data record D of the given kind; an empty result for a
// value outside the kinds.
template <typename Fn> auto withKind(NodeType type, Fn&& f)
{
    using Result = decltype(f(std::type_identity<TextData>{}));
    Result out{};
    [&]<size_t... K>(std::index_sequence<K...>)
    {
        (void)((int(type) == int(K)
                    ? (out = f(std::type_identity<std::variant_alternative_t<K, NodeData>>{}), true)
                    : false) ||
               ...);
    }
    (std::make_index_sequence<std::variant_size_v<NodeData>>{});
    return out;
}

} // namespace pinora::fields
