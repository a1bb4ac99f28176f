#include "canvas/palette/tool_payload.h"

#include "document/node_types.h"
#include "support/json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QMimeData>

#include <cmath>

namespace pinora {

namespace {

QString str(const rapidjson::Value& v)
{
    return QString::fromUtf8(v.GetString(), int(v.GetStringLength()));
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeText(Writer& w, const char* key, const QString& value)
{
    w.Key(key);
    const QByteArray utf8 = value.toUtf8();
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void writeNullableText(Writer& w, const char* key, const std::optional<QString>& value)
{
    if (value)
        writeText(w, key, *value);
    else {
        w.Key(key);
        w.Null();
    }
}

void writeNumber(Writer& w, const char* key, double value)
{
    w.Key(key);
    // Whole numbers without a fraction, as the documents write them.
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        w.Int64(int64_t(value));
    else
        w.Double(value);
}

QByteArray finish(const rapidjson::StringBuffer& buffer)
{
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

QMimeData* makeToolPayload(NodeType kind, const std::optional<QByteArray>& initJson)
{
    auto* mime = new QMimeData;
    const QString name = nodeTypeName(kind);
    mime->setData(QString::fromLatin1(kNodeMime), name.toUtf8());
    if (initJson)
        mime->setData(QString::fromLatin1(kNodeInitMime), *initJson);
    mime->setData(QString::fromLatin1(kNodeMarkerPrefix) + name, QByteArray());
    return mime;
}

bool hasCardPayload(const QStringList& types)
{
    return types.contains(QString::fromLatin1(kNodeMime));
}

bool hasInitialData(const QStringList& types)
{
    return types.contains(QString::fromLatin1(kNodeInitMime));
}

std::optional<NodeType> kindDuringDrag(const QStringList& types)
{
    const QString prefix = QString::fromLatin1(kNodeMarkerPrefix);
    for (const QString& t : types)
        if (t.startsWith(prefix))
            if (auto kind = nodeTypeFromName(t.mid(prefix.size())))
                return kind;
    return std::nullopt;
}

std::optional<NodeType> kindAtDrop(const QMimeData& mime)
{
    if (!mime.hasFormat(QString::fromLatin1(kNodeMime)))
        return std::nullopt;
    return nodeTypeFromName(QString::fromUtf8(mime.data(QString::fromLatin1(kNodeMime))));
}

std::optional<DataPatch> initialDataAtDrop(const QMimeData& mime)
{
    if (!mime.hasFormat(QString::fromLatin1(kNodeInitMime)))
        return std::nullopt;
    return dataPatchFromJson(mime.data(QString::fromLatin1(kNodeInitMime)));
}

std::optional<DataPatch> dataPatchFromJson(const QByteArray& json)
{
    rapidjson::Document doc;
    if (json::parseInto(doc, json).IsError() || !doc.IsObject())
        return std::nullopt;
    DataPatch p;
    auto text = [&](const char* key, std::optional<QString>& out) {
        if (auto it = doc.FindMember(key); it != doc.MemberEnd() && it->value.IsString())
            out = str(it->value);
    };
    auto nullable = [&](const char* key, std::optional<std::optional<QString>>& out) {
        if (auto it = doc.FindMember(key); it != doc.MemberEnd()) {
            if (it->value.IsString())
                out = std::optional<QString>(str(it->value));
            else if (it->value.IsNull())
                out = std::optional<QString>();
        }
    };
    auto number = [&](const char* key, std::optional<double>& out) {
        if (auto it = doc.FindMember(key); it != doc.MemberEnd() && it->value.IsNumber())
            out = it->value.GetDouble();
    };
    auto boolean = [&](const char* key, std::optional<bool>& out) {
        if (auto it = doc.FindMember(key); it != doc.MemberEnd() && it->value.IsBool())
            out = it->value.GetBool();
    };
    text("html", p.html);
    number("fontSize", p.fontSize);
    nullable("background", p.background);
    nullable("color", p.color);
    text("align", p.align);
    text("url", p.url);
    text("name", p.name);
    text("shape", p.shape);
    nullable("fill", p.fill);
    nullable("stroke", p.stroke);
    number("strokeWidth", p.strokeWidth);
    text("diagonal", p.diagonal);
    boolean("dashed", p.dashed);
    text("startCap", p.startCap);
    text("endCap", p.endCap);
    return p;
}

QByteArray shapeDataJson(const ShapeData& d)
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    writeText(w, "shape", d.shape);
    writeNullableText(w, "fill", d.fill);
    writeNullableText(w, "stroke", d.stroke);
    writeNumber(w, "strokeWidth", d.strokeWidth);
    w.EndObject();
    return finish(buffer);
}

QByteArray lineDataJson(const LineData& d)
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    writeText(w, "diagonal", d.diagonal);
    writeText(w, "stroke", d.stroke);
    writeNumber(w, "strokeWidth", d.strokeWidth);
    w.Key("dashed");
    w.Bool(d.dashed);
    writeText(w, "startCap", d.startCap);
    writeText(w, "endCap", d.endCap);
    w.EndObject();
    return finish(buffer);
}

} // namespace pinora
