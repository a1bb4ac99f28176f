#include "io/import/dump_content.h"

#include "support/numbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pinora {

const rapidjson::Value* member(const rapidjson::Value* object, const char* name)
{
    if (!object || !object->IsObject())
        return nullptr;
    const auto it = object->FindMember(name);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* path(const rapidjson::Value* object, std::initializer_list<const char*> names)
{
    const rapidjson::Value* v = object;
    for (const char* name : names) {
        v = member(v, name);
        if (!v)
            return nullptr;
    }
    return v;
}

std::optional<double> finiteNumber(const rapidjson::Value* value)
{
    if (!value || !value->IsNumber())
        return std::nullopt;
    const double d = value->GetDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QString> text(const rapidjson::Value* value)
{
    if (!value || !value->IsString())
        return std::nullopt;
    return QString::fromUtf8(value->GetString(), qsizetype(value->GetStringLength()));
}

namespace {

QString typeOf(const rapidjson::Value* node)
{
    return text(member(node, "type")).value_or(QString());
}

bool truthy(const rapidjson::Value* v)
{
    if (!v)
        return false;
    if (v->IsBool())
        return v->GetBool();
    if (v->IsNumber())
        return v->GetDouble() != 0;
    if (v->IsString())
        return v->GetStringLength() > 0;
    return v->IsObject() || v->IsArray();
}

const rapidjson::Value* arrayMember(const rapidjson::Value* object, const char* name)
{
    const rapidjson::Value* v = member(object, name);
    return v && v->IsArray() ? v : nullptr;
}

enum class Form { none, blocks, tree };

Form formOf(const rapidjson::Value* richText)
{
    if (arrayMember(richText, "blocks"))
        return Form::blocks;
    if (arrayMember(richText, "content"))
        return Form::tree;
    return Form::none;
}

QString escapeHtml(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString withBreaks(const QString& escaped)
{
    QString out = escaped;
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

// --- Block list ---

int blockLevel(const QString& type)
{
    if (type == QLatin1String("header-one"))
        return 1;
    if (type == QLatin1String("header-two"))
        return 2;
    if (type.startsWith(QLatin1String("header-")))
        return 3;
    return 0;
}

QString blockType(const rapidjson::Value& block)
{
    return text(member(&block, "type")).value_or(QStringLiteral("unstyled"));
}

void flattenBlocks(const rapidjson::Value& blocks, std::vector<RichTextBlock>& out)
{
    for (const auto& block : blocks.GetArray()) {
        const QString type = blockType(block);
        RichTextBlock b;
        b.level = blockLevel(type);
        const rapidjson::Value* data = member(&block, "data");
        if (truthy(member(data, "text-align-center")))
            b.align = QStringLiteral("center");
        else if (truthy(member(data, "text-align-right")))
            b.align = QStringLiteral("right");
        b.text = text(member(&block, "text")).value_or(QString());
        if (type == QLatin1String("unordered-list-item"))
            b.text.prepend(QStringLiteral("• "));
        out.push_back(std::move(b));
    }
}

const char* styleTag(const QString& style)
{
    if (style == QLatin1String("BOLD"))
        return "strong";
    if (style == QLatin1String("ITALIC"))
        return "em";
    if (style == QLatin1String("UNDERLINE"))
        return "u";
    if (style == QLatin1String("STRIKETHROUGH"))
        return "s";
    return nullptr;
}

// The block's text cut at every style boundary, each piece wrapped in the tags of the ranges
// that cover it whole, in the order the ranges are listed. A boundary that falls between the
// two halves of a surrogate pair moves to the end of that character: a cut there would leave
// two broken halves.
QString styledBlockText(const rapidjson::Value& block)
{
    const QString t = text(member(&block, "text")).value_or(QString());
    const qsizetype n = t.size();
    struct Range {
        qsizetype start, end;
        const char* tag;
    };
    std::vector<Range> ranges;
    std::vector<qsizetype> cuts{0, n};
    if (const rapidjson::Value* list = arrayMember(&block, "inlineStyleRanges")) {
        for (const auto& r : list->GetArray()) {
            const double offset = finiteNumber(member(&r, "offset")).value_or(0);
            const double length = finiteNumber(member(&r, "length")).value_or(0);
            const auto clamp = [&t, n](double v) {
                const qsizetype at = qsizetype(std::clamp(v, 0.0, double(n)));
                return at > 0 && at < n && t[at - 1].isHighSurrogate() && t[at].isLowSurrogate() ? at + 1
                                                                                                 : at;
            };
            const qsizetype start = clamp(offset), end = clamp(offset + length);
            cuts.push_back(start);
            cuts.push_back(end);
            if (const char* tag = styleTag(text(member(&r, "style")).value_or(QString())))
                ranges.push_back({start, end, tag});
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    QString out;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype a = cuts[i], b = cuts[i + 1];
        QString piece = withBreaks(escapeHtml(QStringView(t).mid(a, b - a)));
        for (const Range& r : ranges)
            if (r.start <= a && r.end >= b)
                piece = QStringLiteral("<%1>%2</%1>").arg(QLatin1String(r.tag), piece);
        out += piece;
    }
    return out;
}

QString blocksHtml(const rapidjson::Value& blocks)
{
    QString out;
    QString openList; // "ul", "ol" or empty
    const auto closeList = [&] {
        if (!openList.isEmpty())
            out += QStringLiteral("</%1>").arg(openList);
        openList.clear();
    };
    for (const auto& block : blocks.GetArray()) {
        const QString type = blockType(block);
        const QString body = styledBlockText(block);
        QString list;
        if (type == QLatin1String("unordered-list-item"))
            list = QStringLiteral("ul");
        else if (type == QLatin1String("ordered-list-item"))
            list = QStringLiteral("ol");
        if (!list.isEmpty()) {
            if (openList != list) {
                closeList();
                out += QStringLiteral("<%1>").arg(list);
                openList = list;
            }
            out += QStringLiteral("<li><p>") + body + QStringLiteral("</p></li>");
            continue;
        }
        closeList();
        if (type == QLatin1String("header-one"))
            out += QStringLiteral("<h1>") + body + QStringLiteral("</h1>");
        else if (type.startsWith(QLatin1String("header-")))
            out += QStringLiteral("<h2>") + body + QStringLiteral("</h2>");
        else if (type == QLatin1String("blockquote"))
            out += QStringLiteral("<blockquote><p>") + body + QStringLiteral("</p></blockquote>");
        else
            out += QStringLiteral("<p>") + body + QStringLiteral("</p>");
    }
    closeList();
    return out;
}

// --- Node tree ---

const rapidjson::Value* childrenOf(const rapidjson::Value* node)
{
    return arrayMember(node, "content");
}

void nodePlainText(const rapidjson::Value* node, QString& out, int depth)
{
    if (depth > kMaxContentDepth || !node || !node->IsObject())
        return;
    const QString type = typeOf(node);
    if (type == QLatin1String("text")) {
        out += text(member(node, "text")).value_or(QString());
        return;
    }
    if (type == QLatin1String("hardBreak")) {
        out += QLatin1Char('\n');
        return;
    }
    if (const rapidjson::Value* children = childrenOf(node))
        for (const auto& child : children->GetArray())
            nodePlainText(&child, out, depth + 1);
}

QString nodeAlign(const rapidjson::Value* node)
{
    const QString a = text(path(node, {"attrs", "textAlign"})).value_or(QString());
    if (a == QLatin1String("center") || a == QLatin1String("right"))
        return a;
    return QStringLiteral("left");
}

void flattenNode(const rapidjson::Value* node, const QString& prefix, std::vector<RichTextBlock>& out,
                 int depth);

void flattenChildren(const rapidjson::Value* node, const QString& prefix, std::vector<RichTextBlock>& out,
                     int depth)
{
    if (const rapidjson::Value* children = childrenOf(node))
        for (const auto& child : children->GetArray())
            flattenNode(&child, prefix, out, depth + 1);
}

void flattenNode(const rapidjson::Value* node, const QString& prefix, std::vector<RichTextBlock>& out,
                 int depth)
{
    if (depth > kMaxContentDepth || !node || !node->IsObject())
        return;
    const QString type = typeOf(node);
    if (type == QLatin1String("heading") || type == QLatin1String("paragraph")) {
        RichTextBlock b;
        if (type == QLatin1String("heading")) {
            const auto level = finiteNumber(path(node, {"attrs", "level"}));
            b.level = level ? int(std::clamp(*level, 1.0, 6.0)) : 1; // 0 would read as no heading
        }
        b.align = nodeAlign(node);
        nodePlainText(node, b.text, depth);
        b.text.prepend(prefix);
        out.push_back(std::move(b));
        return;
    }
    if (type == QLatin1String("bulletList") || type == QLatin1String("orderedList")) {
        const bool bullets = type == QLatin1String("bulletList");
        const rapidjson::Value* items = childrenOf(node);
        if (!items)
            return;
        int number = 1;
        for (const auto& item : items->GetArray()) {
            std::vector<RichTextBlock> inner;
            flattenChildren(&item, QString(), inner, depth + 1);
            const QString marker =
                bullets ? QStringLiteral("• ") : QString::number(number) + QStringLiteral(". ");
            for (size_t i = 0; i < inner.size(); ++i) {
                inner[i].text.prepend(prefix + (i == 0 ? marker : QStringLiteral("  ")));
                out.push_back(std::move(inner[i]));
            }
            ++number;
        }
        return;
    }
    if (type == QLatin1String("blockquote")) {
        flattenChildren(node, prefix + QStringLiteral("> "), out, depth);
        return;
    }
    flattenChildren(node, prefix, out, depth);
}

const char* markTag(const QString& mark)
{
    if (mark == QLatin1String("bold") || mark == QLatin1String("strong"))
        return "strong";
    if (mark == QLatin1String("italic") || mark == QLatin1String("em"))
        return "em";
    if (mark == QLatin1String("underline"))
        return "u";
    if (mark == QLatin1String("strike") || mark == QLatin1String("strikethrough"))
        return "s";
    return nullptr;
}

void nodeHtml(const rapidjson::Value* node, QString& out, int depth)
{
    if (depth > kMaxContentDepth || !node || !node->IsObject())
        return;
    const QString type = typeOf(node);
    if (type == QLatin1String("text")) {
        QString piece = escapeHtml(text(member(node, "text")).value_or(QString()));
        if (const rapidjson::Value* marks = arrayMember(node, "marks"))
            for (const auto& mark : marks->GetArray())
                if (const char* tag = markTag(typeOf(&mark)))
                    piece = QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), piece);
        out += piece;
        return;
    }
    if (type == QLatin1String("hardBreak")) {
        out += QLatin1String("<br>");
        return;
    }
    const char* tag = nullptr;
    if (type == QLatin1String("paragraph"))
        tag = "p";
    else if (type == QLatin1String("heading"))
        tag = finiteNumber(path(node, {"attrs", "level"})).value_or(1) == 1 ? "h1" : "h2";
    else if (type == QLatin1String("bulletList"))
        tag = "ul";
    else if (type == QLatin1String("orderedList"))
        tag = "ol";
    else if (type == QLatin1String("listItem"))
        tag = "li";
    else if (type == QLatin1String("blockquote"))
        tag = "blockquote";
    if (tag)
        out += QStringLiteral("<%1>").arg(QLatin1String(tag));
    if (const rapidjson::Value* children = childrenOf(node))
        for (const auto& child : children->GetArray())
            nodeHtml(&child, out, depth + 1);
    if (tag)
        out += QStringLiteral("</%1>").arg(QLatin1String(tag));
}

QString trimEmptyParagraphs(QString html)
{
    static const QString empty = QStringLiteral("<p></p>");
    while (html.startsWith(empty))
        html.remove(0, empty.size());
    while (html.endsWith(empty))
        html.chop(empty.size());
    return html;
}

// Numbers written into SVG: coordinates and sizes to one decimal, half up.
QString coord(double v)
{
    return formatNumberQ(roundHalfUp(v * 10) / 10);
}

QString num(double v)
{
    return formatNumberQ(v);
}

const QString svgOpen = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                       "viewBox=\"0 0 %1 %2\">");

} // namespace

std::vector<RichTextBlock> flattenRichText(const rapidjson::Value* richText)
{
    std::vector<RichTextBlock> out;
    switch (formOf(richText)) {
    case Form::blocks:
        flattenBlocks(*arrayMember(richText, "blocks"), out);
        break;
    case Form::tree:
        for (const auto& node : arrayMember(richText, "content")->GetArray())
            flattenNode(&node, QString(), out, 1);
        break;
    case Form::none:
        break;
    }
    return out;
}

RichTextKind classifyRichText(const rapidjson::Value* richText)
{
    std::vector<RichTextBlock> blocks = flattenRichText(richText);
    std::erase_if(blocks, [](const RichTextBlock& b) { return b.text.trimmed().isEmpty(); });
    if (blocks.empty())
        return std::monostate{};
    if (std::all_of(blocks.begin(), blocks.end(), [](const RichTextBlock& b) { return b.level != 0; })) {
        QStringList lines;
        for (const RichTextBlock& b : blocks)
            lines << b.text;
        return RichTitle{lines.join(QLatin1Char('\n')), blocks.front().level, blocks.front().align};
    }
    return RichNote{richTextNoteHtml(richText)};
}

QString richTextPlainText(const rapidjson::Value* richText)
{
    QStringList lines;
    for (const RichTextBlock& b : flattenRichText(richText))
        lines << b.text;
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString richTextNoteHtml(const rapidjson::Value* richText)
{
    QString html;
    switch (formOf(richText)) {
    case Form::blocks:
        html = blocksHtml(*arrayMember(richText, "blocks"));
        break;
    case Form::tree:
        for (const auto& node : arrayMember(richText, "content")->GetArray())
            nodeHtml(&node, html, 1);
        break;
    case Form::none:
        break;
    }
    return trimEmptyParagraphs(std::move(html));
}

std::optional<QString> strokeColor(const rapidjson::Value* value)
{
    static const std::pair<const char*, const char*> table[] = {
        {"PINK", "#ef5da8"},  {"RED", "#e04b4b"},  {"ORANGE", "#f28c28"},    {"YELLOW", "#e9b93a"},
        {"GREEN", "#5aa56b"}, {"BLUE", "#3a6df2"}, {"DEEP_BLUE", "#144cac"}, {"PURPLE", "#8b5cf6"},
        {"BROWN", "#8a5a3b"}, {"GREY", "#8a877f"},
    };
    const auto name = text(value);
    if (!name)
        return std::nullopt;
    for (const auto& [key, color] : table)
        if (*name == QLatin1String(key))
            return QString::fromLatin1(color);
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (hex.match(*name).hasMatch())
        return *name;
    return std::nullopt;
}

std::optional<DrawingPicture> drawingPicture(const rapidjson::Value* drawing)
{
    const double width = finiteNumber(member(drawing, "width")).value_or(0);
    const double height = finiteNumber(member(drawing, "height")).value_or(0);
    const rapidjson::Value* paths = arrayMember(drawing, "paths");
    if (!(width > 0) || !(height > 0) || !paths)
        return std::nullopt;

    struct Path {
        std::vector<std::pair<double, double>> points;
        std::optional<QString> color;
        double size = 6;
    };
    std::vector<Path> strokes;
    size_t pointCount = 0;
    for (const auto& p : paths->GetArray()) {
        Path path;
        if (const rapidjson::Value* points = arrayMember(&p, "points")) {
            for (const auto& pair : points->GetArray()) {
                if (!pair.IsArray() || pair.Size() < 2)
                    continue;
                const auto x = finiteNumber(&pair[0]), y = finiteNumber(&pair[1]);
                if (x && y)
                    path.points.emplace_back(*x, *y);
            }
        }
        path.color = strokeColor(member(&p, "color"));
        if (const auto size = finiteNumber(member(&p, "size")))
            path.size = *size;
        pointCount += path.points.size();
        strokes.push_back(std::move(path));
    }
    if (pointCount < 2)
        return std::nullopt;

    DrawingPicture out;
    out.width = width;
    out.height = height;
    out.color = QString::fromLatin1(kDumpInk);
    for (const Path& p : strokes)
        if (p.color) {
            out.color = *p.color;
            break;
        }

    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Path& p : strokes)
        for (const auto& [x, y] : p.points) {
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    const double boxW = maxX - minX, boxH = maxY - minY;
    const double m = 0.12 * std::max(boxW, boxH);
    size_t nearEdge = 0;
    for (const Path& p : strokes)
        for (const auto& [x, y] : p.points)
            if (x - minX < m || maxX - x < m || y - minY < m || maxY - y < m)
                ++nearEdge;
    out.rectangle = double(nearEdge) > 0.75 * double(pointCount) && boxW > 2 * m && boxH > 2 * m;

    QString svg = svgOpen.arg(coord(width), coord(height));
    for (const Path& p : strokes) {
        if (p.points.empty())
            continue;
        QString d;
        for (size_t i = 0; i < p.points.size(); ++i) {
            if (i)
                d += QLatin1Char(' ');
            d += (i == 0 ? QLatin1Char('M') : QLatin1Char('L')) + coord(p.points[i].first) +
                 QLatin1Char(' ') + coord(p.points[i].second);
        }
        svg += QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                              "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>")
                   .arg(d, p.color.value_or(out.color), num(p.size));
    }
    svg += QLatin1String("</svg>");
    out.svg = std::move(svg);
    return out;
}

std::optional<LinePicture> linePicture(const rapidjson::Value* content)
{
    const rapidjson::Value* start = member(content, "start");
    const rapidjson::Value* end = member(content, "end");
    if (!start || !end)
        return std::nullopt;
    std::vector<std::pair<double, double>> points;
    for (const rapidjson::Value* p : {start, member(content, "control"), end}) {
        const auto x = finiteNumber(member(p, "x")), y = finiteNumber(member(p, "y"));
        if (x && y)
            points.emplace_back(*x, *y);
    }
    if (points.size() < 2)
        return std::nullopt;

    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& [x, y] : points) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    LinePicture out;
    out.offsetX = minX - 1.5;
    out.offsetY = minY - 1.5;
    out.width = maxX - minX + 3;
    out.height = maxY - minY + 3;
    const auto px = [&](const std::pair<double, double>& p) {
        return coord((p.first - out.offsetX) * 12) + QLatin1Char(' ') + coord((p.second - out.offsetY) * 12);
    };

    const QString color = strokeColor(member(content, "color")).value_or(QString::fromLatin1(kDumpInk));
    const double w = finiteNumber(member(content, "lineWeight")).value_or(2);
    const QString style = text(member(content, "lineStyle")).value_or(QString());
    QString dash;
    if (style == QLatin1String("DASHED"))
        dash = num(4 * w) + QLatin1Char(' ') + num(3 * w);
    else if (style == QLatin1String("DOTTED"))
        dash = num(w) + QLatin1Char(' ') + num(2 * w);
    const bool arrowEnd = text(member(content, "endStyle")) == QStringLiteral("ARROW");
    const bool arrowStart = text(member(content, "startStyle")) == QStringLiteral("ARROW");

    QString svg = svgOpen.arg(coord(out.width * 12), coord(out.height * 12));
    if (arrowEnd || arrowStart) {
        const auto marker = [&](const char* id, const char* refX, const char* orient) {
            return QStringLiteral("<marker id=\"%1\" viewBox=\"0 0 10 10\" refX=\"%2\" refY=\"5\" "
                                  "markerWidth=\"%3\" markerHeight=\"%3\" markerUnits=\"userSpaceOnUse\" "
                                  "orient=\"%4\"><path d=\"M 0 0 L 10 5 L 0 10 z\" fill=\"%5\"/></marker>")
                .arg(QLatin1String(id), QLatin1String(refX), num(3 * w), QLatin1String(orient), color);
        };
        svg += QLatin1String("<defs>");
        if (arrowEnd)
            svg += marker("arrow-end", "9", "auto");
        if (arrowStart)
            svg += marker("arrow-start", "1", "auto-start-reverse");
        svg += QLatin1String("</defs>");
    }
    const QString d = points.size() == 3
                          ? QStringLiteral("M %1 Q %2 %3").arg(px(points[0]), px(points[1]), px(points[2]))
                          : QStringLiteral("M %1 L %2").arg(px(points[0]), px(points[1]));
    svg += QStringLiteral(
               "<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" stroke-linecap=\"round\"")
               .arg(d, color, num(w));
    if (!dash.isEmpty())
        svg += QStringLiteral(" stroke-dasharray=\"%1\"").arg(dash);
    if (arrowStart)
        svg += QLatin1String(" marker-start=\"url(#arrow-start)\"");
    if (arrowEnd)
        svg += QLatin1String(" marker-end=\"url(#arrow-end)\"");
    svg += QLatin1String("/></svg>");
    out.svg = std::move(svg);
    return out;
}

} // namespace pinora
