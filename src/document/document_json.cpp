#include "document/document_json.h"

#include "document/board_reader_common.h"
#include "document/card_fields.h"
#include "document/json_output.h"
#include "document/node_types.h"

#include "support/json.h"
#include "support/numbers.h"

#include <QHash>

#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace pinora {

// ---------------------------------------------------------------- writing

namespace {

template <typename R> void writeFields(JsonOutput& o, const R& r);

// A nested record as an object: its fields, then the unknown members it was read with.
template <typename R> void writeRecord(JsonOutput& o, const R& r)
{
    o.beginObject();
    writeFields(o, r);
    if (const ForeignPtr* foreign = fields::foreignOf(r))
        o.foreign(foreign->get());
    o.endObject();
}

template <typename F, typename R> [[gnu::always_inline]] inline void writeField(JsonOutput& o, const R& r)
{
    using How = typename F::how;
    constexpr std::string_view name = F::name;
    const auto& v = F::of(r);
    if constexpr (std::is_same_v<How, fields::Text>) {
        o.string(name, v);
    } else if constexpr (std::is_same_v<How, fields::NullableText>) {
        o.nullable(name, v);
    } else if constexpr (std::is_same_v<How, fields::Number>) {
        o.number(name, v);
    } else if constexpr (std::is_same_v<How, fields::OptNumber> || std::is_same_v<How, fields::Turn>) {
        if (v)
            o.number(name, *v);
    } else if constexpr (std::is_same_v<How, fields::Flag>) {
        o.boolean(name, v);
    } else if constexpr (std::is_same_v<How, fields::FlagIfTrue>) {
        if (v)
            o.boolean(name, true);
    } else if constexpr (std::is_same_v<How, fields::OptFlag>) {
        if (v)
            o.boolean(name, *v);
    } else if constexpr (std::is_same_v<How, fields::Numbers>) {
        o.key(name);
        o.beginArray();
        for (double p : v)
            o.number(p);
        o.endArray();
    } else if constexpr (std::is_same_v<How, fields::Record>) {
        if (v) {
            o.key(name);
            writeRecord(o, *v);
        }
    } else if constexpr (std::is_same_v<How, fields::Records>) {
        o.key(name);
        o.beginArray();
        for (const auto& item : v)
            writeRecord(o, item);
        o.endArray();
    } else if constexpr (std::is_same_v<How, fields::Fetched>) {
        if (v) {
            o.key(name);
            if (*v)
                writeRecord(o, **v);
            else
                o.null();
        }
    } else {
        static_assert(fields::unknownHow<How>, "a way of storing a field the writer does not know");
    }
}

// The fields of a record in the order of its table.
template <typename R> void writeFields(JsonOutput& o, const R& r)
{
    fields::forEach(typename fields::Schema<R>::Fields{}, [&]<typename F>(F) { writeField<F>(o, r); });
}

void writeNode(JsonOutput& o, const Node& n)
{
    static const QString typeNames[] = {
        nodeTypeName(NodeType::text),  nodeTypeName(NodeType::title),  nodeTypeName(NodeType::image),
        nodeTypeName(NodeType::url),   nodeTypeName(NodeType::file),   nodeTypeName(NodeType::board),
        nodeTypeName(NodeType::todo),  nodeTypeName(NodeType::column), nodeTypeName(NodeType::frame),
        nodeTypeName(NodeType::shape), nodeTypeName(NodeType::line),   nodeTypeName(NodeType::drawing),
    };
    o.beginObject();
    o.string("id", n.id);
    o.string("type", typeNames[int(n.type)]);
    o.key("position");
    o.beginObject();
    o.number("x", n.position.x);
    o.number("y", n.position.y);
    o.endObject();
    if (n.width)
        o.number("width", *n.width);
    if (n.height)
        o.number("height", *n.height);
    o.string("createdAt", n.createdAt);
    o.string("updatedAt", n.updatedAt);
    o.key("data");
    o.beginObject();
    if (n.data)
        std::visit([&](const auto& d) { writeFields(o, d); }, *n.data);
    o.foreign(n.dataForeign.get());
    o.endObject();
    if (!n.draggable)
        o.boolean("draggable", false);
    o.foreign(n.foreign.get());
    o.endObject();
}

void writeBoard(JsonOutput& o, const Board& b)
{
    o.beginObject();
    o.string("id", b.id);
    o.string("name", b.name);
    o.nullable("parentBoardId", b.parentBoardId);
    o.string("createdAt", b.createdAt);
    o.string("updatedAt", b.updatedAt);
    if (b.color)
        o.string("color", *b.color);
    if (b.layout)
        o.string("layout", *b.layout);
    o.foreign(b.foreign.get());
    o.endObject();
}

void writeList(JsonOutput& o, const NodeList& list, const std::vector<StoredExtras::ForeignCard>* foreign)
{
    o.beginArray();
    if (!foreign) {
        for (const NodePtr& n : list)
            writeNode(o, *n);
    } else {
        // Unknown cards go back after the card they followed; when that card is gone, at the end.
        std::vector<bool> written(foreign->size(), false);
        auto after = [&](const QString& id) {
            for (size_t i = 0; i < foreign->size(); ++i)
                if (!written[i] && (*foreign)[i].afterId == id) {
                    o.raw((*foreign)[i].json);
                    written[i] = true;
                }
        };
        after(QString());
        for (const NodePtr& n : list) {
            writeNode(o, *n);
            after(n->id);
        }
        for (size_t i = 0; i < foreign->size(); ++i)
            if (!written[i])
                o.raw((*foreign)[i].json);
    }
    o.endArray();
}

void writeState(JsonOutput& o, const State& s)
{
    const StoredExtras* extras = s.extras.get();
    QHash<QString, const std::vector<StoredExtras::ForeignCard>*> foreignCards;
    if (extras)
        for (const auto& [board, cards] : extras->cardsByBoard)
            foreignCards.insert(board, &cards);

    o.beginObject();
    o.key("boards");
    o.beginObject();
    s.boards.forEach([&](const QString& id, const BoardPtr& board) {
        o.keyText(id);
        writeBoard(o, *board);
    });
    o.endObject();
    o.key("nodesByBoard");
    o.beginObject();
    s.nodesByBoard.forEach([&](const QString& id, const NodeList& list) {
        o.keyText(id);
        writeList(o, list, foreignCards.value(id));
    });
    o.endObject();
    o.string("rootBoardId", s.rootBoardId);
    o.string("currentBoardId", s.currentBoardId);
    o.key("viewportByBoard");
    o.beginObject();
    s.viewportByBoard.forEach([&](const QString& id, const Viewport& v) {
        o.keyText(id);
        o.beginObject();
        o.number("x", v.x);
        o.number("y", v.y);
        o.number("zoom", v.zoom);
        o.endObject();
    });
    o.endObject();
    o.key("recentBoardIds");
    o.beginArray();
    for (const QString& id : s.recentBoardIds)
        o.string(id);
    o.endArray();
    if (extras)
        o.foreign(&extras->stateMembers);
    o.endObject();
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

QByteArray savedStateJson(const State& s)
{
    JsonOutput o(4096 + s.boards.size() * 256);
    writeState(o, s);
    return o.take();
}

QByteArray boardDocumentJson(const State& s)
{
    size_t cards = 0;
    s.nodesByBoard.forEach([&](const QString&, const NodeList& list) { cards += list.size(); });
    // About 300 bytes a card in typical boards; growing past a low guess costs less than
    // holding a high one.
    JsonOutput o(4096 + cards * 256);
    o.beginObject();
    o.key("state");
    writeState(o, s);
    o.number("version", kBoardDocumentVersion);
    if (s.extras)
        o.foreign(&s.extras->documentMembers);
    o.endObject();
    return o.take();
}

// ---------------------------------------------------------------- reading

namespace {

// Member names are short: a plain loop beats a call to memcmp.
inline bool sameName(const rapidjson::Value& name, std::string_view known)
{
    if (name.GetStringLength() != known.size())
        return false;
    const char* n = name.GetString();
    for (size_t i = 0; i < known.size(); ++i)
        if (n[i] != known[i])
            return false;
    return true;
}

} // namespace

ForeignPtr foreignMembersOf(const rapidjson::Value& object, std::span<const std::string_view> known)
{
    std::shared_ptr<ForeignMembers> out;
    for (const auto& m : object.GetObject()) {
        bool isKnown = false;
        for (const std::string_view k : known)
            if (sameName(m.name, k)) {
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

ForeignPtr foreignMembersOf(const rapidjson::Value& object, std::initializer_list<std::string_view> known)
{
    return foreignMembersOf(object, std::span<const std::string_view>(known.begin(), known.size()));
}

namespace {

using stored::NameSet;
using stored::TextCache;

// The cache of the state being read on this thread, if any.
thread_local TextCache* t_texts = nullptr;

class TextCacheScope {
public:
    TextCacheScope() : m_previous(std::exchange(t_texts, &m_cache)) {}
    ~TextCacheScope() { t_texts = m_previous; }
    TextCacheScope(const TextCacheScope&) = delete;
    TextCacheScope& operator=(const TextCacheScope&) = delete;

private:
    TextCache m_cache;
    TextCache* m_previous;
};

QString sharedText(const rapidjson::Value& v)
{
    return t_texts ? t_texts->get(v.GetString(), v.GetStringLength()) : json::str(v);
}

// Reads the fields of one record; a field of the wrong type takes its default and is noted.
// The record's members are sorted into its known names in one pass when it is made, so reading
// a field never walks the stored members again, and unknown members are looked at only when
// there are some.
class Fields {
public:
    // Messages name the record as "<kind> <id><part>", built only when something is wrong.
    Fields(const rapidjson::Value& object, const NameSet& known, const char* kind, const QString& id,
           ReadReport& report, const char* part = "")
        : m_object(object), m_known(known), m_kind(kind), m_id(id), m_part(part), m_report(report)
    {
        for (const auto& m : object.GetObject()) {
            const int i = known.indexOf(m.name.GetString(), m.name.GetStringLength());
            if (i < 0)
                m_hasForeign = true;
            else if (!m_slots[i]) // the first of repeated members counts
                m_slots[i] = &m.value;
        }
    }

    const rapidjson::Value* find(std::string_view name) const
    {
        const int i = m_known.indexOf(name.data(), name.size());
        Q_ASSERT(i >= 0); // every field read is among the known names
        return i < 0 ? nullptr : m_slots[i];
    }

    // The members not among the known names, kept for writing back.
    ForeignPtr foreign() const
    {
        return m_hasForeign ? foreignMembersOf(m_object, m_known.names()) : nullptr;
    }

    QString text(std::string_view name, const QString& fallback = {})
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (!v->IsString())
            return wrong(name, fallback);
        return sharedText(*v);
    }
    // Text or null.
    std::optional<QString> nullableText(std::string_view name, const std::optional<QString>& fallback = {})
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (v->IsNull())
            return std::nullopt;
        if (!v->IsString())
            return wrong(name, fallback);
        return sharedText(*v);
    }
    double number(std::string_view name, double fallback)
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (!v->IsNumber())
            return wrong(name, fallback);
        return v->GetDouble();
    }
    std::optional<double> optNumber(std::string_view name)
    {
        const rapidjson::Value* v = find(name);
        if (!v || v->IsNull())
            return std::nullopt;
        if (!v->IsNumber())
            return wrong(name, std::optional<double>());
        return v->GetDouble();
    }
    bool flag(std::string_view name, bool fallback)
    {
        const rapidjson::Value* v = find(name);
        if (!v)
            return fallback;
        if (!v->IsBool())
            return wrong(name, fallback);
        return v->GetBool();
    }
    std::optional<bool> optFlag(std::string_view name)
    {
        const rapidjson::Value* v = find(name);
        if (!v || v->IsNull())
            return std::nullopt;
        if (!v->IsBool())
            return wrong(name, std::optional<bool>());
        return v->GetBool();
    }
    const rapidjson::Value* object(std::string_view name)
    {
        const rapidjson::Value* v = find(name);
        if (!v || v->IsNull())
            return nullptr;
        if (!v->IsObject())
            return wrong(name, static_cast<const rapidjson::Value*>(nullptr));
        return v;
    }
    const rapidjson::Value* array(std::string_view name)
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
    template <typename T> T wrong(std::string_view name, T fallback)
    {
        m_report.problems << QStringLiteral("%1: \"%2\" has the wrong type")
                                 .arg(where(), QLatin1StringView(name.data(), qsizetype(name.size())));
        return fallback;
    }

    const rapidjson::Value& m_object;
    const NameSet& m_known;
    const rapidjson::Value* m_slots[NameSet::kMaxNames] = {};
    bool m_hasForeign = false;
    const char* m_kind;
    const QString& m_id;
    const char* m_part;
    ReadReport& m_report;
};

// Both are the same text: the second can share the first's string.
bool sameText(const rapidjson::Value* a, const rapidjson::Value* b)
{
    return a && b && a->IsString() && b->IsString() && a->GetStringLength() == b->GetStringLength() &&
           std::memcmp(a->GetString(), b->GetString(), a->GetStringLength()) == 0;
}

using namespace stored;

template <typename R>
R readRecord(const rapidjson::Value& v, const QString& id, ReadReport& report, ForeignPtr* foreign = nullptr,
             const char* part = fields::partOf<R>());

// Reads the fields of a record, laid out by its field table; each keeps its default when it is
// absent or of the wrong type.
template <typename F, typename R> void readField(Fields& f, R& r, const QString& id, ReadReport& report)
{
    using How = typename F::how;
    constexpr std::string_view name = F::name;
    auto& m = F::of(r);
    if constexpr (std::is_same_v<How, fields::Text>) {
        m = f.text(name, m);
    } else if constexpr (std::is_same_v<How, fields::NullableText>) {
        m = f.nullableText(name, m);
    } else if constexpr (std::is_same_v<How, fields::Number>) {
        m = f.number(name, m);
    } else if constexpr (std::is_same_v<How, fields::OptNumber>) {
        m = f.optNumber(name);
    } else if constexpr (std::is_same_v<How, fields::Turn>) {
        m = f.optNumber(name);
        if (m && *m == 0)
            m.reset();
    } else if constexpr (std::is_same_v<How, fields::Flag> || std::is_same_v<How, fields::FlagIfTrue>) {
        m = f.flag(name, m);
    } else if constexpr (std::is_same_v<How, fields::OptFlag>) {
        m = f.optFlag(name);
    } else if constexpr (std::is_same_v<How, fields::Numbers>) {
        if (const rapidjson::Value* list = f.array(name)) {
            m.reserve(list->Size());
            for (const auto& p : list->GetArray())
                if (p.IsNumber()) // anything else is passed over
                    m.push_back(p.GetDouble());
        }
    } else if constexpr (std::is_same_v<How, fields::Record>) {
        if (const rapidjson::Value* object = f.object(name))
            m = readRecord<fields::NestedOf<decltype(m)>>(*object, id, report);
    } else if constexpr (std::is_same_v<How, fields::Records>) {
        using T = fields::NestedOf<decltype(m)>;
        if (const rapidjson::Value* list = f.array(name)) {
            m.reserve(list->Size());
            for (const auto& item : list->GetArray()) {
                if (!item.IsObject()) {
                    report.problems << QStringLiteral("card %1: %2 is not an object")
                                           .arg(id, QLatin1String(fields::Schema<T>::element));
                    continue;
                }
                m.push_back(readRecord<T>(item, id, report));
            }
        }
    } else if constexpr (std::is_same_v<How, fields::Fetched>) {
        using T = fields::NestedOf<decltype(m)>;
        if (const rapidjson::Value* stored = f.find(name); stored && stored->IsNull())
            m = std::optional<T>(); // fetched, nothing to show
        else if (const rapidjson::Value* object = f.object(name))
            m = readRecord<T>(*object, id, report);
    } else {
        static_assert(fields::unknownHow<How>, "a way of storing a field the general reader does not know");
    }
}

// A record from its stored object. Unknown members go to the record's own foreign members where
// it has them, else to `foreign` when it is given.
template <typename R>
R readRecord(const rapidjson::Value& v, const QString& id, ReadReport& report, ForeignPtr* foreign,
             const char* part)
{
    Fields f(v, kFieldNames<R>, "card", id, report, part);
    R r = fields::blank<R>();
    if (ForeignPtr* own = fields::foreignOf(r))
        foreign = own;
    fields::forEach(typename fields::Schema<R>::Fields{},
                    [&]<typename F>(F) { readField<F>(f, r, id, report); });
    if (foreign)
        *foreign = f.foreign();
    return r;
}

// The card's data from its stored object; absent fields take the kind's defaults.
NodeDataPtr readData(NodeType type, const rapidjson::Value* v, const QString& id, ReadReport& report,
                     ForeignPtr& foreign)
{
    static const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& object = v ? *v : empty;
    return fields::withKind(type, [&]<typename D>(std::type_identity<D>) {
        return std::make_shared<const NodeData>(std::in_place_type<D>,
                                                readRecord<D>(object, id, report, &foreign, " data"));
    });
}

NodePtr readNode(const rapidjson::Value& v, const QString& boardId, ReadReport& report)
{
    const auto idIt = v.FindMember("id");
    const auto typeIt = v.FindMember("type");
    if (idIt == v.MemberEnd() || !idIt->value.IsString() || typeIt == v.MemberEnd() ||
        !typeIt->value.IsString()) {
        report.problems
            << QStringLiteral("a card on board %1 has no id or no kind and was left out").arg(boardId);
        return nullptr;
    }
    const auto type =
        storedType(std::string_view(typeIt->value.GetString(), typeIt->value.GetStringLength()));
    if (!type)
        return nullptr; // a kind from a newer version: the caller keeps it as it is
    auto n = std::make_shared<Node>();
    n->id = json::str(idIt->value);
    n->type = *type;
    Fields f(v, kCardNames, "card", n->id, report);
    if (const rapidjson::Value* position = f.object("position")) {
        Fields p(*position, kPositionNames, "card", n->id, report, " position");
        n->position = {p.number("x", 0), p.number("y", 0)};
    } else if (!f.find("position")) {
        report.problems << QStringLiteral("card %1 has no position").arg(n->id);
    }
    n->width = f.optNumber("width");
    n->height = f.optNumber("height");
    n->createdAt = f.text("createdAt");
    n->updatedAt =
        sameText(f.find("createdAt"), f.find("updatedAt")) ? n->createdAt : f.text("updatedAt", n->createdAt);
    const rapidjson::Value* data = f.object("data");
    n->data = readData(*type, data, n->id, report, n->dataForeign);
    n->draggable = f.flag("draggable", true);
    n->foreign = f.foreign();
    return n;
}

BoardPtr readBoard(const QString& key, const rapidjson::Value& v, ReadReport& report)
{
    Fields f(v, kBoardNames, "board", key, report);
    auto b = std::make_shared<Board>();
    b->id = f.text("id", key);
    if (b->id != key) {
        report.problems << QStringLiteral("board %1 is stored under another id").arg(key);
        b->id = key;
    }
    b->name = f.text("name", QStringLiteral("Untitled board"));
    b->parentBoardId = f.nullableText("parentBoardId");
    b->createdAt = f.text("createdAt");
    b->updatedAt =
        sameText(f.find("createdAt"), f.find("updatedAt")) ? b->createdAt : f.text("updatedAt", b->createdAt);
    b->color = f.nullableText("color");
    b->layout = f.nullableText("layout");
    b->foreign = f.foreign();
    return b;
}

} // namespace

State readSavedState(const rapidjson::Value& stored, const State& initial, ReadReport& report)
{
    TextCacheScope texts;
    State s = initial;
    if (!stored.IsObject()) {
        report.problems << QStringLiteral("the stored state is not an object");
        return s;
    }
    auto extras = std::make_shared<StoredExtras>();
    const QString stateName = QStringLiteral("state");
    Fields f(stored, kStateNames, "the stored", stateName, report);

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
                    report.problems << QStringLiteral("a card on board %1 is not an object and was left out")
                                           .arg(boardId);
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
            Fields v(m.value, kViewportNames, "the viewport of board", id, report);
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
    if (ForeignPtr members = f.foreign())
        extras->stateMembers = *members;
    if (!extras->stateMembers.members.empty() || !extras->cardsByBoard.empty())
        s.extras = std::move(extras);
    return s;
}

} // namespace pinora
