#include "support/json.h"

#include <rapidjson/error/en.h>

namespace pinora::json {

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

std::optional<rapidjson::Document> parse(const QByteArray& text)
{
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.constData(), static_cast<size_t>(text.size()));
    if (doc.HasParseError())
        return std::nullopt;
    return doc;
}

} // namespace pinora::json
