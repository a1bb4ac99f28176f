#pragma once

#include "support/numbers.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QByteArray>
#include <QString>

#include <optional>

// Small RapidJSON conveniences shared by every layer that reads or writes documents.
namespace pinora::json {

// Writes a number in its shortest round-trip form, whole numbers without a fraction.
template <typename Writer> void writeNumber(Writer& w, double value)
{
    const std::string text = formatNumber(value);
    if (text == "null")
        w.Null();
    else
        w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
}

// Writes any DOM value, numbers through writeNumber so doubles keep the house form.
template <typename Writer> void writeValue(Writer& w, const rapidjson::Value& v)
{
    switch (v.GetType()) {
    case rapidjson::kNullType:
        w.Null();
        break;
    case rapidjson::kFalseType:
        w.Bool(false);
        break;
    case rapidjson::kTrueType:
        w.Bool(true);
        break;
    case rapidjson::kStringType:
        w.String(v.GetString(), v.GetStringLength());
        break;
    case rapidjson::kNumberType:
        if (v.IsInt64())
            w.Int64(v.GetInt64());
        else if (v.IsUint64())
            w.Uint64(v.GetUint64());
        else
            writeNumber(w, v.GetDouble());
        break;
    case rapidjson::kArrayType:
        w.StartArray();
        for (const auto& item : v.GetArray())
            writeValue(w, item);
        w.EndArray();
        break;
    case rapidjson::kObjectType:
        w.StartObject();
        for (const auto& m : v.GetObject()) {
            w.Key(m.name.GetString(), m.name.GetStringLength());
            writeValue(w, m.value);
        }
        w.EndObject();
        break;
    }
}

// Compact text of a DOM value.
QByteArray toCompact(const rapidjson::Value& v);
// Two-space indented text of a DOM value.
QByteArray toPretty(const rapidjson::Value& v);

// Containers nested deeper than this are refused: every walk over a parsed value may recurse
// safely, and no text from outside can exhaust the stack while it is read.
inline constexpr int kMaxDepth = 256;

// Parses text into doc without recursion, refusing nesting beyond kMaxDepth (then the result's
// code is kParseErrorTermination). Read failures through describe().
rapidjson::ParseResult parseInto(rapidjson::Document& doc, const char* text, size_t size);
inline rapidjson::ParseResult parseInto(rapidjson::Document& doc, const QByteArray& text)
{
    return parseInto(doc, text.constData(), static_cast<size_t>(text.size()));
}
// The same, in place: strings stay in the NUL-terminated text, whose bytes are overwritten.
rapidjson::ParseResult parseInPlace(rapidjson::Document& doc, char* text);
// Why parsing failed, e.g. "nested too deeply (at byte 1024)".
QString describe(const rapidjson::ParseResult& result);

// Parses text; nullopt when it is not valid JSON or is nested too deeply.
std::optional<rapidjson::Document> parse(const QByteArray& text);

inline QString str(const rapidjson::Value& v)
{
    return QString::fromUtf8(v.GetString(), v.GetStringLength());
}

} // namespace pinora::json
