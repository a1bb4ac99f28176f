#include "support/json.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace pinora::json {

namespace {

// Hands every event on to the document while counting how deep the open containers go.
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
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return m_doc.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return m_doc.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return m_doc.Key(s, n, copy); }
    bool StartObject() { return enter() && m_doc.StartObject(); }
    bool EndObject(rapidjson::SizeType members) { return --m_depth, m_doc.EndObject(members); }
    bool StartArray() { return enter() && m_doc.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return --m_depth, m_doc.EndArray(elements); }

private:
    bool enter() { return ++m_depth <= kMaxDepth; }

    rapidjson::Document& m_doc;
    int m_depth = 0;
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
        result = reader.Parse<Flags | rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(
            stream, bound);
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
