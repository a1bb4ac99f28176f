#include "support/json.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pinora::json {

namespace {

// For a number beyond the range of doubles: whether it lies above them rather than so close to
// zero that it reads as zero. The power of ten of its first significant digit tells.
bool aboveDoubles(const char* p, const char* end)
{
    p += *p == '-';
    int64_t power = 0;
    for (; p != end && *p == '0'; ++p) {
    }
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        ++power;
    if (p != end && *p == '.') {
        ++p;
        if (power == 0)
            for (; p != end && *p == '0'; ++p)
                --power;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        }
    }
    int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        p += p != end && (*p == '-' || *p == '+');
        for (; p != end; ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return power + exponent > 0;
}

// Hands every event on to the document while counting how deep the open containers go.
// Numbers arrive as text and are converted here, by from_chars, which rounds correctly for
// every length and exponent: the full-precision conversion of the RapidJSON some systems ship
// reads past its table of powers for a long number with a large exponent.
class DepthBound {
public:
    explicit DepthBound(rapidjson::Document& doc) : m_doc(doc) {}

    bool Null() { return m_doc.Null(); }
    bool Bool(bool b) { return m_doc.Bool(b); }
    bool Int(int i) { return m_doc.Int(i); }
    bool Uint(unsigned i) { return m_doc.Uint(i); }
    bool Int64(int64_t i) { return m_doc.Int64(i); }
    bool Uint64(uint64_t i) { return m_doc.Uint64(i); }
    bool Double(double d) { return m_doc.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool /*copy*/) { return number(s, s + n); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return m_doc.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return m_doc.Key(s, n, copy); }
    bool StartObject() { return enter() && m_doc.StartObject(); }
    bool EndObject(rapidjson::SizeType members) { return --m_depth, m_doc.EndObject(members); }
    bool StartArray() { return enter() && m_doc.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return --m_depth, m_doc.EndArray(elements); }

    // Whether the reader stopped at a number too large for a double.
    bool tooBig() const { return m_tooBig; }

private:
    bool enter() { return ++m_depth <= kMaxDepth; }

    // Whole numbers keep the integer kinds RapidJSON gives them (64 bits at most); the rest,
    // and whole numbers beyond 64 bits, are doubles.
    bool number(const char* begin, const char* end)
    {
        const bool negative = *begin == '-';
        if (std::none_of(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
            if (negative) {
                int64_t i = 0;
                if (const auto r = std::from_chars(begin, end, i); r.ec == std::errc() && r.ptr == end)
                    return m_doc.Int64(i);
            } else {
                uint64_t u = 0;
                if (const auto r = std::from_chars(begin, end, u); r.ec == std::errc() && r.ptr == end)
                    return m_doc.Uint64(u);
            }
        }
        double d = 0;
        const auto r = std::from_chars(begin, end, d);
        if (r.ec == std::errc::result_out_of_range) {
            if (aboveDoubles(begin, end)) {
                m_tooBig = true;
                return false;
            }
            d = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || r.ptr != end) {
            return false; // not reached: the reader has checked the grammar
        }
        return m_doc.Double(d);
    }

    rapidjson::Document& m_doc;
    int m_depth = 0;
    bool m_tooBig = false;
};

// Runs the reader over a stream as the document's generator, so the document is filled
// exactly as its own Parse would fill it.
// Only the depth bound stops the reader early, so kParseErrorTermination means "too deep".
template <unsigned Flags, typename Stream>
rapidjson::ParseResult parseStream(rapidjson::Document& doc, Stream& stream)
{
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        DepthBound bound(target);
        rapidjson::Reader reader;
        result = reader.Parse<Flags | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(
            stream, bound);
        if (bound.tooBig())
            result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
        return !result.IsError();
    };
    doc.Populate(generate);
    if (result.IsError())
        doc.SetNull();
    return result;
}

} // namespace

QByteArray toCompact(const rapidjson::Value& v)
{
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    writeValue(w, v);
    return QByteArray(buf.GetString(), static_cast<qsizetype>(buf.GetSize()));
}

QByteArray toPretty(const rapidjson::Value& v)
{
    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    writeValue(w, v);
    return QByteArray(buf.GetString(), static_cast<qsizetype>(buf.GetSize()));
}

rapidjson::ParseResult parseInto(rapidjson::Document& doc, const char* text, size_t size)
{
    rapidjson::MemoryStream memory(text, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    return parseStream<rapidjson::kParseDefaultFlags>(doc, stream);
}

rapidjson::ParseResult parseInPlace(rapidjson::Document& doc, char* text)
{
    rapidjson::InsituStringStream stream(text);
    return parseStream<rapidjson::kParseInsituFlag>(doc, stream);
}

QString describe(const rapidjson::ParseResult& result)
{
    const QString what = result.Code() == rapidjson::kParseErrorTermination
                             ? QStringLiteral("nested too deeply")
                             : QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
    return QStringLiteral("%1 (at byte %2)").arg(what).arg(result.Offset());
}

std::optional<rapidjson::Document> parse(const QByteArray& text)
{
    rapidjson::Document doc;
    if (parseInto(doc, text).IsError())
        return std::nullopt;
    return doc;
}

} // namespace pinora::json
