#include "document/document_json.h"

#include "document/node_types.h"
#include "document/palette.h"

#include "support/json.h"

#include <QHash>

#include <cstring>

namespace pinora {

// ---------------------------------------------------------------- writing

namespace {

void writeString(JsonWriter& w, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void writeOptString(JsonWriter& w, const std::optional<QString>& s)
{
    if (s)
        writeString(w, *s);
    else
        w.Null();
}

void key(JsonWriter& w, const char* name)
{
    w.Key(name, rapidjson::SizeType(std::strlen(name)));
}

void number(JsonWriter& w, const char* name, double value)
{
    key(w, name);
    json::writeNumber(w, value);
}

void string(JsonWriter& w, const char* name, const QString& value)
{
    key(w, name);
    writeString(w, value);
}

void nullable(JsonWriter& w, const char* name, const std::optional<QString>& value)
{
    key(w, name);
    writeOptString(w, value);
}

void boolean(JsonWriter& w, const char* name, bool value)
{
    key(w, name);
    w.Bool(value);
}

void writePreview(JsonWriter& w, const LinkPreview& p)
{
    w.StartObject();
    nullable(w, "title", p.title);
    nullable(w, "description", p.description);
    nullable(w, "siteName", p.siteName);
    string(w, "kind", p.kind);
    nullable(w, "imageAssetId", p.imageAssetId);
    number(w, "imageWidth", p.imageWidth);
    number(w, "imageHeight", p.imageHeight);
    nullable(w, "faviconAssetId", p.faviconAssetId);
    string(w, "fetchedAt", p.fetchedAt);
    writeForeignMembers(w, p.foreign.get());
    w.EndObject();
}

struct DataWriter {
    JsonWriter& w;
    void operator()(const TextData& d) const
    {
        string(w, "html", d.html);
        number(w, "fontSize", d.fontSize);
        nullable(w, "background", d.background);
    }
    void operator()(const TitleData& d) const
    {
        string(w, "html", d.html);
        number(w, "fontSize", d.fontSize);
        nullable(w, "background", d.background);
        nullable(w, "color", d.color);
        string(w, "align", d.align);
        if (d.rotation)
            number(w, "rotation", *d.rotation);
    }
    void operator()(const ImageData& d) const
    {
        nullable(w, "assetId", d.assetId);
        number(w, "naturalWidth", d.naturalWidth);
        number(w, "naturalHeight", d.naturalHeight);
        if (d.crop) {
            key(w, "crop");
            w.StartObject();
            number(w, "x", d.crop->x);
            number(w, "y", d.crop->y);
            number(w, "width", d.crop->width);
            number(w, "height", d.crop->height);
            w.EndObject();
        }
        if (d.rotation)
            number(w, "rotation", *d.rotation);
        if (d.flipH)
            boolean(w, "flipH", *d.flipH);
        if (d.flipV)
            boolean(w, "flipV", *d.flipV);
        if (d.hidden)
            boolean(w, "hidden", true);
        if (d.transparent)
            boolean(w, "transparent", true);
    }
    void operator()(const UrlData& d) const
    {
        string(w, "url", d.url);
        if (d.preview) {
            key(w, "preview");
            writePreview(w, *d.preview);
        }
    }
    void operator()(const FileData& d) const
    {
        nullable(w, "assetId", d.assetId);
        string(w, "name", d.name);
        number(w, "size", d.size);
        string(w, "mime", d.mime);
    }
    void operator()(const BoardData& d) const { string(w, "boardId", d.boardId); }
    void operator()(const TodoData& d) const
    {
        key(w, "items");
        w.StartArray();
        for (const TodoItem& item : d.items) {
            w.StartObject();
            string(w, "id", item.id);
            string(w, "text", item.text);
            boolean(w, "done", item.done);
            writeForeignMembers(w, item.foreign.get());
            w.EndObject();
        }
        w.EndArray();
    }
    void operator()(const ColumnData& d) const
    {
        string(w, "boardId", d.boardId);
        if (d.collapsed)
            boolean(w, "collapsed", *d.collapsed);
    }
    void operator()(const FrameData& d) const { string(w, "color", d.color); }
    void operator()(const ShapeData& d) const
    {
        string(w, "shape", d.shape);
        nullable(w, "fill", d.fill);
        nullable(w, "stroke", d.stroke);
        number(w, "strokeWidth", d.strokeWidth);
    }
    void operator()(const LineData& d) const
    {
        string(w, "diagonal", d.diagonal);
        string(w, "stroke", d.stroke);
        number(w, "strokeWidth", d.strokeWidth);
        boolean(w, "dashed", d.dashed);
        string(w, "startCap", d.startCap);
        string(w, "endCap", d.endCap);
    }
    void operator()(const DrawingData& d) const
    {
        key(w, "strokes");
        w.StartArray();
        for (const Stroke& stroke : d.strokes) {
            w.StartObject();
            string(w, "color", stroke.color);
            number(w, "width", stroke.width);
            key(w, "points");
            w.StartArray();
            for (double p : stroke.points)
                json::writeNumber(w, p);
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        number(w, "naturalWidth", d.naturalWidth);
        number(w, "naturalHeight", d.naturalHeight);
    }
};

void writeNode(JsonWriter& w, const Node& n)
{
    w.StartObject();
    string(w, "id", n.id);
    string(w, "type", nodeTypeName(n.type));
    key(w, "position");
    w.StartObject();
    number(w, "x", n.position.x);
    number(w, "y", n.position.y);
    w.EndObject();
    if (n.width)
        number(w, "width", *n.width);
    if (n.height)
        number(w, "height", *n.height);
    string(w, "createdAt", n.createdAt);
    string(w, "updatedAt", n.updatedAt);
    key(w, "data");
    w.StartObject();
    if (n.data)
        std::visit(DataWriter{w}, *n.data);
    writeForeignMembers(w, n.dataForeign.get());
    w.EndObject();
    if (!n.draggable)
        boolean(w, "draggable", false);
    writeForeignMembers(w, n.foreign.get());
    w.EndObject();
}

void writeBoard(JsonWriter& w, const Board& b)
{
    w.StartObject();
    string(w, "id", b.id);
    string(w, "name", b.name);
    nullable(w, "parentBoardId", b.parentBoardId);
    string(w, "createdAt", b.createdAt);
    string(w, "updatedAt", b.updatedAt);
    if (b.color)
        string(w, "color", *b.color);
    if (b.layout)
        string(w, "layout", *b.layout);
    writeForeignMembers(w, b.foreign.get());
    w.EndObject();
}

void writeRaw(JsonWriter& w, const std::string& json)
{
    w.RawValue(json.data(), json.size(), rapidjson::kObjectType);
}

void writeList(JsonWriter& w, const NodeList& list, const std::vector<StoredExtras::ForeignCard>* foreign)
{
    w.StartArray();
    if (!foreign) {
        for (const NodePtr& n : list)
            writeNode(w, *n);
    } else {
        // Unknown cards go back after the card they followed; when that card is gone, at the end.
        std::vector<bool> written(foreign->size(), false);
        auto after = [&](const QString& id) {
            for (size_t i = 0; i < foreign->size(); ++i)
                if (!written[i] && (*foreign)[i].afterId == id) {
                    writeRaw(w, (*foreign)[i].json);
                    written[i] = true;
                }
        };
        after(QString());
        for (const NodePtr& n : list) {
            writeNode(w, *n);
            after(n->id);
        }
        for (size_t i = 0; i < foreign->size(); ++i)
            if (!written[i])
                writeRaw(w, (*foreign)[i].json);
    }
    w.EndArray();
}

} // namespace

void writeForeignMembers(JsonWriter& w, const ForeignMembers* members)
{
    if (!members)
        return;
    for (const auto& [name, value] : members->members) {
        w.Key(name.data(), rapidjson::SizeType(name.size()));
        w.RawValue(value.data(), value.size(), rapidjson::kObjectType);
    }
}

void writeSavedState(JsonWriter& w, const State& s)
{
    const StoredExtras* extras = s.extras.get();
    QHash<QString, const std::vector<StoredExtras::ForeignCard>*> foreignCards;
    if (extras)
        for (const auto& [board, cards] : extras->cardsByBoard)
            foreignCards.insert(board, &cards);

    w.StartObject();
    key(w, "boards");
    w.StartObject();
    s.boards.forEach([&](const QString& id, const BoardPtr& board) {
        const QByteArray k = id.toUtf8();
        w.Key(k.constData(), rapidjson::SizeType(k.size()));
        writeBoard(w, *board);
    });
    w.EndObject();
    key(w, "nodesByBoard");
    w.StartObject();
    s.nodesByBoard.forEach([&](const QString& id, const NodeList& list) {
        const QByteArray k = id.toUtf8();
        w.Key(k.constData(), rapidjson::SizeType(k.size()));
        writeList(w, list, foreignCards.value(id));
    });
    w.EndObject();
    string(w, "rootBoardId", s.rootBoardId);
    string(w, "currentBoardId", s.currentBoardId);
    key(w, "viewportByBoard");
    w.StartObject();
    s.viewportByBoard.forEach([&](const QString& id, const Viewport& v) {
        const QByteArray k = id.toUtf8();
        w.Key(k.constData(), rapidjson::SizeType(k.size()));
        w.StartObject();
        number(w, "x", v.x);
        number(w, "y", v.y);
        number(w, "zoom", v.zoom);
        w.EndObject();
    });
    w.EndObject();
    key(w, "recentBoardIds");
    w.StartArray();
    for (const QString& id : s.recentBoardIds)
        writeString(w, id);
    w.EndArray();
    if (extras)
        writeForeignMembers(w, &extras->stateMembers);
    w.EndObject();
}

QByteArray boardDocumentJson(const State& s)
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    key(w, "state");
    writeSavedState(w, s);
    key(w, "version");
    w.Int(kBoardDocumentVersion);
    if (s.extras)
        writeForeignMembers(w, &s.extras->documentMembers);
    w.EndObject();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

// ---------------------------------------------------------------- reading

ForeignPtr foreignMembersOf(const rapidjson::Value& object, std::initializer_list<const char*> known)
{
    std::shared_ptr<ForeignMembers> out;
    for (const auto& m : object.GetObject()) {
        bool isKnown = false;
        for (const char* k : known)
            if (std::strcmp(m.name.GetString(), k) == 0) {
                isKnown = true;
                break;
            }
        if (isKnown)
            continue;
        if (!out)
            out = std::make_shared<ForeignMembers>();
        const QByteArray text = json::toCompact(m.value);
        out->members.emplace_back(std::string(m.name.GetString(), m.name.GetStringLength()),
                                  std::string(text.constData(), size_t(text.size())));
    }
    return out;
}

namespace {

// Reads the fields of one record; a field of the wrong type takes its default and is noted.
class Fields {
public:
    // Messages name the record as "<kind> <id><part>", built only when something is wrong.
    Fields(const rapidjson::Value& object, const char* kind, const QString& id, ReadReport& report,
           const char* part = "")
        : m_object(object), m_kind(kind), m_id(id), m_part(part), m_report(report)
    {
    }

    const rapidjson::Value* find(const char* name) const
    {
        const auto it = m_object.FindMember(name);
        return it == m_object.MemberEnd() ? nullptr : &it->value;
    }

    QString text(const char* name, const QString& fallback = {})
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (!v->IsString())
            return wrong(name, fallback);
        return json::str(*v);
    }
    // Text or null.
    std::optional<QString> nullableText(const char* name, const std::optional<QString>& fallback = {})
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (v->IsNull())
            return std::nullopt;
        if (!v->IsString())
            return wrong(name, fallback);
        return json::str(*v);
    }
    double number(const char* name, double fallback)
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (!v->IsNumber())
            return wrong(name, fallback);
        return v->GetDouble();
    }
    std::optional<double> optNumber(const char* name)
    {
        const rapidjson::Value* v = find(name);
        if (!v || v->IsNull())
            return std::nullopt;
        if (!v->IsNumber())
            return wrong(name, std::optional<double>());
        return v->GetDouble();
    }
    bool flag(const char* name, bool fallback)
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (!v->IsBool())
            return wrong(name, fallback);
        return v->GetBool();
    }
    std::optional<bool> optFlag(const char* name)
    {
        const rapidjson::Value* v = find(name);
        if (!v || v->IsNull())
            return std::nullopt;
        if (!v->IsBool())
            return wrong(name, std::optional<bool>());
        return v->GetBool();
    }
    const rapidjson::Value* object(const char* name)
    {
        const rapidjson::Value* v = find(name);
        if (!v || v->IsNull())
            return nullptr;
        if (!v->IsObject())
            return wrong(name, static_cast<const rapidjson::Value*>(nullptr));
        return v;
    }
    const rapidjson::Value* array(const char* name)
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return nullptr;
        if (!v->IsArray())
            return wrong(name, static_cast<const rapidjson::Value*>(nullptr));
        return v;
    }
    QString where() const
    {
        return QStringLiteral("%1 %2%3").arg(QLatin1String(m_kind), m_id, QLatin1String(m_part));
    }

private:
    template <typename T> T wrong(const char* name, T fallback)
    {
        m_report.problems << QStringLiteral("%1: \"%2\" has the wrong type").arg(where(), QLatin1String(name));
        return fallback;
    }

    const rapidjson::Value& m_object;
    const char* m_kind;
    const QString& m_id;
    const char* m_part;
    ReadReport& m_report;
};

LinkPreview readPreview(const rapidjson::Value& v, const QString& id, ReadReport& report)
{
    Fields f(v, "card", id, report, " preview");
    LinkPreview p;
    p.title = f.nullableText("title");
    p.description = f.nullableText("description");
    p.siteName = f.nullableText("siteName");
    p.kind = f.text("kind", p.kind);
    p.imageAssetId = f.nullableText("imageAssetId");
    p.imageWidth = f.number("imageWidth", 0);
    p.imageHeight = f.number("imageHeight", 0);
    p.faviconAssetId = f.nullableText("faviconAssetId");
    p.fetchedAt = f.text("fetchedAt");
    p.foreign = foreignMembersOf(v, {"title", "description", "siteName", "kind", "imageAssetId", "imageWidth",
                                     "imageHeight", "faviconAssetId", "fetchedAt"});
    return p;
}

// The card's data from its stored object; absent fields take the kind's defaults.
NodeData readData(NodeType type, const rapidjson::Value* v, const QString& id, ReadReport& report,
                  ForeignPtr& foreign)
{
    static const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& object = v ? *v : empty;
    Fields f(object, "card", id, report, " data");
    switch (type) {
    case NodeType::text: {
        TextData d;
        d.html = f.text("html");
        d.fontSize = f.number("fontSize", d.fontSize);
        d.background = f.nullableText("background");
        foreign = foreignMembersOf(object, {"html", "fontSize", "background"});
        return d;
    }
    case NodeType::title: {
        TitleData d;
        d.html = f.text("html");
        d.fontSize = f.number("fontSize", d.fontSize);
        d.background = f.nullableText("background");
        d.color = f.nullableText("color");
        d.align = f.text("align", d.align);
        d.rotation = f.optNumber("rotation");
        if (d.rotation && *d.rotation == 0)
            d.rotation.reset();
        foreign = foreignMembersOf(object, {"html", "fontSize", "background", "color", "align", "rotation"});
        return d;
    }
    case NodeType::image: {
        ImageData d;
        d.assetId = f.nullableText("assetId");
        d.naturalWidth = f.number("naturalWidth", 0);
        d.naturalHeight = f.number("naturalHeight", 0);
        if (const rapidjson::Value* crop = f.object("crop")) {
            Fields c(*crop, "card", id, report, " crop");
            d.crop = Crop{c.number("x", 0), c.number("y", 0), c.number("width", 1), c.number("height", 1)};
        }
        d.rotation = f.optNumber("rotation");
        d.flipH = f.optFlag("flipH");
        d.flipV = f.optFlag("flipV");
        d.hidden = f.flag("hidden", false);
        d.transparent = f.flag("transparent", false);
        foreign = foreignMembersOf(object, {"assetId", "naturalWidth", "naturalHeight", "crop", "rotation", "flipH",
                                            "flipV", "hidden", "transparent"});
        return d;
    }
    case NodeType::url: {
        UrlData d;
        d.url = f.text("url");
        if (const rapidjson::Value* preview = f.object("preview"))
            d.preview = readPreview(*preview, id, report);
        foreign = foreignMembersOf(object, {"url", "preview"});
        return d;
    }
    case NodeType::file: {
        FileData d;
        d.assetId = f.nullableText("assetId");
        d.name = f.text("name");
        d.size = f.number("size", 0);
        d.mime = f.text("mime");
        foreign = foreignMembersOf(object, {"assetId", "name", "size", "mime"});
        return d;
    }
    case NodeType::board: {
        BoardData d;
        d.boardId = f.text("boardId");
        foreign = foreignMembersOf(object, {"boardId"});
        return d;
    }
    case NodeType::todo: {
        TodoData d;
        if (const rapidjson::Value* items = f.array("items")) {
            for (const auto& item : items->GetArray()) {
                if (!item.IsObject()) {
                    report.problems << QStringLiteral("card %1: a to-do item is not an object").arg(id);
                    continue;
                }
                Fields i(item, "card", id, report, " item");
                d.items.push_back(TodoItem{i.text("id"), i.text("text"), i.flag("done", false),
                                           foreignMembersOf(item, {"id", "text", "done"})});
            }
        }
        foreign = foreignMembersOf(object, {"items"});
        return d;
    }
    case NodeType::column: {
        ColumnData d;
        d.boardId = f.text("boardId");
        d.collapsed = f.optFlag("collapsed");
        foreign = foreignMembersOf(object, {"boardId", "collapsed"});
        return d;
    }
    case NodeType::frame: {
        FrameData d;
        d.color = f.text("color", d.color);
        foreign = foreignMembersOf(object, {"color"});
        return d;
    }
    case NodeType::shape: {
        ShapeData d;
        d.shape = f.text("shape", d.shape);
        d.fill = f.nullableText("fill", d.fill);
        d.stroke = f.nullableText("stroke");
        d.strokeWidth = f.number("strokeWidth", d.strokeWidth);
        foreign = foreignMembersOf(object, {"shape", "fill", "stroke", "strokeWidth"});
        return d;
    }
    case NodeType::line: {
        LineData d;
        d.diagonal = f.text("diagonal", d.diagonal);
        d.stroke = f.text("stroke", d.stroke);
        d.strokeWidth = f.number("strokeWidth", d.strokeWidth);
        d.dashed = f.flag("dashed", d.dashed);
        d.startCap = f.text("startCap", d.startCap);
        d.endCap = f.text("endCap", d.endCap);
        foreign = foreignMembersOf(object, {"diagonal", "stroke", "strokeWidth", "dashed", "startCap", "endCap"});
        return d;
    }
    case NodeType::drawing: {
        DrawingData d;
        if (const rapidjson::Value* strokes = f.array("strokes")) {
            d.strokes.reserve(strokes->Size());
            for (const auto& item : strokes->GetArray()) {
                if (!item.IsObject()) {
                    report.problems << QStringLiteral("card %1: a stroke is not an object").arg(id);
                    continue;
                }
                Fields sf(item, "card", id, report, " stroke");
                Stroke stroke{sf.text("color", QString::fromLatin1(kInk)), sf.number("width", 4), {}};
                if (const rapidjson::Value* points = sf.array("points")) {
                    stroke.points.reserve(points->Size());
                    for (const auto& p : points->GetArray())
                        if (p.IsNumber())
                            stroke.points.push_back(p.GetDouble());
                }
                d.strokes.push_back(std::move(stroke));
            }
        }
        d.naturalWidth = f.number("naturalWidth", 0);
        d.naturalHeight = f.number("naturalHeight", 0);
        foreign = foreignMembersOf(object, {"strokes", "naturalWidth", "naturalHeight"});
        return d;
    }
    }
    return TextData{};
}

NodePtr readNode(const rapidjson::Value& v, const QString& boardId, ReadReport& report)
{
    const auto idIt = v.FindMember("id");
    const auto typeIt = v.FindMember("type");
    if (idIt == v.MemberEnd() || !idIt->value.IsString() || typeIt == v.MemberEnd() || !typeIt->value.IsString()) {
        report.problems << QStringLiteral("a card on board %1 has no id or no kind and was left out").arg(boardId);
        return nullptr;
    }
    const auto type = nodeTypeFromName(json::str(typeIt->value));
    if (!type)
        return nullptr; // a kind from a newer version: the caller keeps it as it is
    auto n = std::make_shared<Node>();
    n->id = json::str(idIt->value);
    n->type = *type;
    Fields f(v, "card", n->id, report);
    if (const rapidjson::Value* position = f.object("position")) {
        Fields p(*position, "card", n->id, report, " position");
        n->position = {p.number("x", 0), p.number("y", 0)};
    } else if (!f.find("position")) {
        report.problems << QStringLiteral("card %1 has no position").arg(n->id);
    }
    n->width = f.optNumber("width");
    n->height = f.optNumber("height");
    n->createdAt = f.text("createdAt");
    n->updatedAt = f.text("updatedAt", n->createdAt);
    const rapidjson::Value* data = f.object("data");
    n->data = std::make_shared<const NodeData>(readData(*type, data, n->id, report, n->dataForeign));
    n->draggable = f.flag("draggable", true);
    n->foreign = foreignMembersOf(v, {"id", "type", "position", "width", "height", "createdAt", "updatedAt", "data",
                                      "draggable", "selected", "dragging", "measured", "resizing"});
    return n;
}

BoardPtr readBoard(const QString& key, const rapidjson::Value& v, ReadReport& report)
{
    Fields f(v, "board", key, report);
    auto b = std::make_shared<Board>();
    b->id = f.text("id", key);
    if (b->id != key) {
        report.problems << QStringLiteral("board %1 is stored under another id").arg(key);
        b->id = key;
    }
    b->name = f.text("name", QStringLiteral("Untitled board"));
    b->parentBoardId = f.nullableText("parentBoardId");
    b->createdAt = f.text("createdAt");
    b->updatedAt = f.text("updatedAt", b->createdAt);
    b->color = f.nullableText("color");
    b->layout = f.nullableText("layout");
    b->foreign = foreignMembersOf(v, {"id", "name", "parentBoardId", "createdAt", "updatedAt", "color", "layout"});
    return b;
}

} // namespace

State readSavedState(const rapidjson::Value& stored, const State& initial, ReadReport& report)
{
    State s = initial;
    if (!stored.IsObject()) {
        report.problems << QStringLiteral("the stored state is not an object");
        return s;
    }
    auto extras = std::make_shared<StoredExtras>();
    const QString stateName = QStringLiteral("state");
    Fields f(stored, "the stored", stateName, report);

    if (const rapidjson::Value* boards = f.object("boards")) {
        BoardMap map;
        for (const auto& m : boards->GetObject()) {
            const QString id = json::str(m.name);
            if (!m.value.IsObject()) {
                report.problems << QStringLiteral("board %1 is not an object and was left out").arg(id);
                continue;
            }
            map = map.set(id, readBoard(id, m.value, report));
        }
        s.boards = map;
    }
    if (const rapidjson::Value* lists = f.object("nodesByBoard")) {
        NodesByBoard map;
        for (const auto& m : lists->GetObject()) {
            const QString boardId = json::str(m.name);
            if (!m.value.IsArray()) {
                report.problems << QStringLiteral("the cards of board %1 are not a list").arg(boardId);
                map = map.set(boardId, NodeList());
                continue;
            }
            std::vector<NodePtr> cards;
            cards.reserve(m.value.Size());
            std::vector<StoredExtras::ForeignCard> foreign;
            for (const auto& item : m.value.GetArray()) {
                if (!item.IsObject()) {
                    report.problems << QStringLiteral("a card on board %1 is not an object and was left out").arg(boardId);
                    continue;
                }
                if (NodePtr n = readNode(item, boardId, report)) {
                    cards.push_back(std::move(n));
                    continue;
                }
                const auto typeIt = item.FindMember("type");
                if (typeIt != item.MemberEnd() && typeIt->value.IsString() && item.HasMember("id")) {
                    const QByteArray text = json::toCompact(item);
                    foreign.push_back({cards.empty() ? QString() : cards.back()->id,
                                       std::string(text.constData(), size_t(text.size()))});
                }
            }
            if (!foreign.empty())
                extras->cardsByBoard.emplace_back(boardId, std::move(foreign));
            map = map.set(boardId, NodeList::fromVector(std::move(cards)));
        }
        s.nodesByBoard = map;
    }
    if (f.find("rootBoardId"))
        s.rootBoardId = f.text("rootBoardId", s.rootBoardId);
    if (f.find("currentBoardId"))
        s.currentBoardId = f.text("currentBoardId", s.currentBoardId);
    if (const rapidjson::Value* viewports = f.object("viewportByBoard")) {
        ViewportMap map;
        for (const auto& m : viewports->GetObject()) {
            const QString id = json::str(m.name);
            if (!m.value.IsObject()) {
                report.problems << QStringLiteral("the viewport of board %1 is not an object").arg(id);
                continue;
            }
            Fields v(m.value, "the viewport of board", id, report);
            map = map.set(id, Viewport{v.number("x", 0), v.number("y", 0), v.number("zoom", 1)});
        }
        s.viewportByBoard = map;
    }
    if (const rapidjson::Value* recent = f.array("recentBoardIds")) {
        QStringList ids;
        for (const auto& id : recent->GetArray())
            if (id.IsString())
                ids << json::str(id);
            else
                report.problems << QStringLiteral("a recent board id is not text");
        s.recentBoardIds = ids;
    }
    if (ForeignPtr members = foreignMembersOf(stored, {"boards", "nodesByBoard", "rootBoardId", "currentBoardId",
                                                        "viewportByBoard", "recentBoardIds", "focusNodeId", "reveal",
                                                        "clipboard", "dropTarget"}))
        extras->stateMembers = *members;
    if (!extras->stateMembers.members.empty() || !extras->cardsByBoard.empty())
        s.extras = std::move(extras);
    return s;
}

} // namespace pinora
