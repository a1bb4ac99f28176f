#include "document/board_reader.h"

#include "document/board_reader_common.h"
#include "document/card_fields.h"
#include "document/json_scanner.h"
#include "document/node_factory.h"
#include "document/record_arena.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace pinora {

namespace {

using namespace stored;

// Reads the records of a stored state as the general reader does (the same known members, the
// same defaults, the first of repeated members), declining wherever that reader would note a
// problem.
class DirectReader {
public:
    explicit DirectReader(const QByteArray& text) : m_in(text.constData(), text.constData() + text.size()) {}

    DirectBoardRead read(const State& initial)
    {
        DirectBoardRead out;
        bool hasState = false, hasVersion = false;
        std::shared_ptr<ForeignMembers> members;
        if (m_in.peek() != '{')
            decline();
        m_in.object([&](const ScannedString& name) {
            if (name.view() == "state") {
                if (hasState)
                    return m_in.skip();
                hasState = true;
                out.state = readState(initial);
            } else if (name.view() == "version") {
                if (hasVersion)
                    return m_in.skip();
                hasVersion = true;
                if (!m_in.atNumber())
                    return m_in.skip(); // not a number: read as the current version
                out.version = m_in.number();
                if (*out.version != 6)
                    decline(); // to be migrated
            } else {
                keep(members, name);
            }
        });
        if (!hasState || !m_in.atEnd())
            decline();
        out.documentMembers = std::move(members);
        return out;
    }

private:
    template <typename T, typename... Args> std::shared_ptr<T> made(Args&&... args)
    {
        return std::allocate_shared<T>(ArenaAllocator<std::remove_const_t<T>>(m_arena),
                                       std::forward<Args>(args)...);
    }

    [[gnu::always_inline]] QString text()
    {
        const ScannedString s = m_in.string();
        return s.inText ? m_texts.get(s.data, s.size) : decodedText(s.data, s.size);
    }
    // A field that most often keeps the value it starts with (a default or a shared colour):
    // when the stored text is that value, the field is left as it is.
    [[gnu::always_inline]] void textUnlessSame(QString& field)
    {
        const ScannedString s = m_in.string();
        if (s.inText && qsizetype(s.size) == field.size()) {
            const QChar* f = field.constData();
            size_t i = 0;
            while (i < s.size && static_cast<unsigned char>(s.data[i]) < 0x80 && f[i].unicode() == s.data[i])
                ++i;
            if (i == s.size)
                return;
        }
        field = s.inText ? m_texts.get(s.data, s.size) : decodedText(s.data, s.size);
    }
    [[gnu::always_inline]] std::optional<QString> nullableText()
    {
        if (m_in.null())
            return std::nullopt;
        return text();
    }
    [[gnu::always_inline]] double number() { return m_in.number(); }
    [[gnu::always_inline]] std::optional<double> optNumber()
    {
        if (m_in.null())
            return std::nullopt;
        return m_in.number();
    }
    [[gnu::always_inline]] bool flag() { return m_in.boolean(); }
    [[gnu::always_inline]] std::optional<bool> optFlag()
    {
        if (m_in.null())
            return std::nullopt;
        return m_in.boolean();
    }
    // An object to read, or a null taken as absent.
    bool object()
    {
        if (m_in.null())
            return false;
        if (m_in.peek() != '{')
            decline();
        return true;
    }
    void array()
    {
        if (m_in.peek() != '[')
            decline();
    }

    void keep(std::shared_ptr<ForeignMembers>& members, const ScannedString& name)
    {
        std::string key(name.data, name.size); // before the value is read: name may be scratch
        if (!members)
            members = std::make_shared<ForeignMembers>();
        members->members.emplace_back(std::move(key), m_in.compactValue());
    }

    // The members of one stored record: field(i) reads the value of the known name i (only the
    // first of repeated members counts); other members are kept in foreign when it is given,
    // else dropped.
    template <typename F> void record(const NameSet& names, ForeignPtr* foreign, F&& field)
    {
        m_in.expect('{');
        if (m_in.peek() == '}') {
            m_in.advance();
            if (foreign)
                *foreign = nullptr;
            return;
        }
        members(names, foreign, 0, 0, field);
    }

    // The members of an open, non-empty record up to its closing brace; `seen` holds the known
    // names already read and `next` the one expected next.
    template <typename F>
    void members(const NameSet& names, ForeignPtr* foreign, uint32_t seen, size_t next, F&& field)
    {
        std::shared_ptr<ForeignMembers> kept;
        for (;;) {
            int i;
            if (m_in.peek() == '"' && m_in.member(names.member(next))) {
                i = int(next);
            } else {
                const ScannedString name = m_in.string();
                m_in.expect(':');
                i = names.indexOf(m_in.head(name), name.data, name.size);
                if (i < 0) {
                    if (foreign)
                        keep(kept, name);
                    else
                        m_in.skip();
                }
            }
            if (i >= 0) {
                next = size_t(i) + 1;
                if (seen & (1u << i)) {
                    m_in.skip();
                } else {
                    seen |= 1u << i;
                    field(i);
                }
            }
            if (closes())
                break;
        }
        if (foreign)
            *foreign = std::move(kept);
    }

    // After a member: whether the record closes here, or another member follows.
    [[gnu::always_inline]] bool closes()
    {
        const char c = m_in.peek();
        m_in.advance();
        if (c == '}')
            return true;
        if (c != ',')
            decline();
        return false;
    }

    // A record laid out by its field table, from its stored object; absent fields keep their
    // defaults. Unknown members go to the record's own foreign members where it has them, else to
    // `foreign` when it is given.
    template <typename R> R readRecord(ForeignPtr* foreign = nullptr)
    {
        using Fields = typename fields::Schema<R>::Fields;
        const NameSet& names = kFieldNames<R>;
        R r = fields::blank<R>();
        if (ForeignPtr* own = fields::foreignOf(r))
            foreign = own;
        m_in.expect('{');
        // Members in the order of the table, as this program writes them, are read straight
        // into their fields, without a name to look up; whatever follows in another order, or
        // unknown, is read member by member.
        uint32_t seen = 0;
        size_t next = 0;
        bool closed = m_in.peek() == '}';
        if (closed)
            m_in.advance();
        fields::forEachIndexed(Fields{}, [&]<size_t I, typename F>(std::integral_constant<size_t, I>, F) {
            if (closed || m_in.peek() != '"' || !m_in.member(names.member(I)))
                return;
            seen |= 1u << I;
            next = I + 1;
            readField<F>(r);
            closed = closes();
        });
        if (closed) {
            if (foreign)
                *foreign = nullptr;
            return r;
        }
        members(names, foreign, seen, next,
                [&](int i) { fields::at(Fields{}, i, [&]<typename F>(F) { readField<F>(r); }); });
        return r;
    }

    template <typename F, typename R> [[gnu::always_inline]] void readField(R& r)
    {
        using How = typename F::how;
        auto& m = F::of(r);
        if constexpr (std::is_same_v<How, fields::Text>) {
            textUnlessSame(m);
        } else if constexpr (std::is_same_v<How, fields::NullableText>) {
            m = nullableText();
        } else if constexpr (std::is_same_v<How, fields::Number>) {
            m = number();
        } else if constexpr (std::is_same_v<How, fields::OptNumber>) {
            m = optNumber();
        } else if constexpr (std::is_same_v<How, fields::Turn>) {
            m = optNumber();
            if (m && *m == 0)
                m.reset();
        } else if constexpr (std::is_same_v<How, fields::Flag> || std::is_same_v<How, fields::FlagIfTrue>) {
            m = flag();
        } else if constexpr (std::is_same_v<How, fields::OptFlag>) {
            m = optFlag();
        } else if constexpr (std::is_same_v<How, fields::Numbers>) {
            array();
            m_points.clear();
            m_in.array([&] {
                // Only numbers count; anything else is passed over.
                if (m_in.atNumber())
                    m_points.push_back(m_in.number());
                else
                    m_in.skip();
            });
            m.assign(m_points.begin(), m_points.end());
        } else if constexpr (std::is_same_v<How, fields::Record>) {
            if (object())
                m = readRecord<fields::NestedOf<decltype(m)>>();
        } else if constexpr (std::is_same_v<How, fields::Records>) {
            // Gathered in a list kept for the purpose and copied out at their size, saving the
            // steps of growing each list.
            using T = fields::NestedOf<decltype(m)>;
            std::vector<T>& list = std::get<std::vector<T>>(m_lists);
            list.clear();
            array();
            m_in.array([&] { list.push_back(readRecord<T>()); });
            m.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
        } else if constexpr (std::is_same_v<How, fields::Fetched>) {
            using T = fields::NestedOf<decltype(m)>;
            if (m_in.null())
                m = std::optional<T>(); // fetched, nothing to show
            else if (object())
                m = readRecord<T>();
        } else {
            static_assert(fields::unknownHow<How>,
                          "a way of storing a field the direct reader does not know");
        }
    }

    // The card's data from its stored object.
    NodeDataPtr readData(NodeType type, ForeignPtr& foreign)
    {
        NodeDataPtr data = fields::withKind(type, [&]<typename D>(std::type_identity<D>) {
            return NodeDataPtr(made<const NodeData>(std::in_place_type<D>, readRecord<D>(&foreign)));
        });
        if (!data)
            decline();
        return data;
    }

    // One stored card: a Node, or the text of a card of a kind this version does not know.
    void readCard(std::vector<NodePtr>& cards, std::vector<StoredExtras::ForeignCard>& foreign)
    {
        const char* start = m_in.next();
        if (*start != '{')
            decline();
        auto n = made<Node>();
        bool hasId = false, hasType = false, known = false, hasPosition = false, hasUpdatedAt = false;
        const char* dataAt = nullptr; // data met before the kind: read once the kind is known
        const NameSet& c = kCardNames;
        record(c, &n->foreign, [&](int i) {
            switch (i) {
            case c["id"]:
                n->id = text();
                hasId = true;
                break;
            case c["type"]: {
                const ScannedString type = m_in.string();
                hasType = true;
                if (const auto t = storedType(type.view())) {
                    n->type = *t;
                    known = true;
                }
                break;
            }
            case c["position"]:
                hasPosition = true;
                if (object()) {
                    const NameSet& p = kPositionNames;
                    record(p, nullptr,
                           [&](int j) { (j == p["x"] ? n->position.x : n->position.y) = number(); });
                }
                break;
            case c["width"]:
                n->width = optNumber();
                break;
            case c["height"]:
                n->height = optNumber();
                break;
            case c["createdAt"]:
                n->createdAt = text();
                break;
            case c["updatedAt"]:
                n->updatedAt = text();
                hasUpdatedAt = true;
                break;
            case c["data"]:
                if (!known) {
                    dataAt = m_in.next();
                    m_in.skip();
                } else if (object()) {
                    n->data = readData(n->type, n->dataForeign);
                }
                break;
            case c["draggable"]:
                n->draggable = flag();
                break;
            default: // selected, dragging, measured, resizing: never kept
                m_in.skip();
            }
        });
        if (!hasId || !hasType)
            decline();
        if (!known) {
            foreign.push_back(
                {cards.empty() ? QString() : cards.back()->id, JsonScanner::compact(start, m_in.here())});
            return;
        }
        if (!hasPosition)
            decline();
        if (!hasUpdatedAt)
            n->updatedAt = n->createdAt;
        if (dataAt) {
            const char* end = m_in.here();
            m_in.seek(dataAt);
            if (object())
                n->data = readData(n->type, n->dataForeign);
            m_in.seek(end);
        }
        if (!n->data)
            n->data = made<const NodeData>(defaultData(n->type));
        cards.push_back(std::move(n));
    }

    BoardPtr readBoard(const QString& id, const std::string& idBytes)
    {
        auto b = std::make_shared<Board>();
        b->id = id;
        b->name = QStringLiteral("Untitled board");
        bool hasUpdatedAt = false;
        const NameSet& n = kBoardNames;
        record(n, &b->foreign, [&](int i) {
            switch (i) {
            case n["id"]:
                if (m_in.string().view() != idBytes)
                    decline(); // stored under another id
                break;
            case n["name"]:
                b->name = text();
                break;
            case n["parentBoardId"]:
                b->parentBoardId = nullableText();
                break;
            case n["createdAt"]:
                b->createdAt = text();
                break;
            case n["updatedAt"]:
                b->updatedAt = text();
                hasUpdatedAt = true;
                break;
            case n["color"]:
                b->color = nullableText();
                break;
            case n["layout"]:
                b->layout = nullableText();
                break;
            }
        });
        if (!hasUpdatedAt)
            b->updatedAt = b->createdAt;
        return b;
    }

    State readState(const State& initial)
    {
        State s = initial;
        if (m_in.peek() != '{')
            decline();
        auto extras = std::make_shared<StoredExtras>();
        ForeignPtr stateMembers;
        const NameSet& n = kStateNames;
        record(n, &stateMembers, [&](int i) {
            switch (i) {
            case n["boards"]: {
                if (!object())
                    break;
                BoardMap map;
                m_in.object([&](const ScannedString& key) {
                    const std::string idBytes(key.data, key.size);
                    const QString id = decodedText(key.data, key.size);
                    if (m_in.peek() != '{')
                        decline();
                    map = map.set(id, readBoard(id, idBytes));
                });
                s.boards = map;
                break;
            }
            case n["nodesByBoard"]: {
                if (!object())
                    break;
                NodesByBoard map;
                m_in.object([&](const ScannedString& key) {
                    const QString boardId = decodedText(key.data, key.size);
                    std::vector<NodePtr> cards;
                    cards.reserve(32); // most boards hold a few dozen cards at most
                    std::vector<StoredExtras::ForeignCard> foreign;
                    array();
                    m_in.array([&] { readCard(cards, foreign); });
                    if (!foreign.empty())
                        extras->cardsByBoard.emplace_back(boardId, std::move(foreign));
                    map = map.set(boardId, NodeList::fromVector(std::move(cards)));
                });
                s.nodesByBoard = map;
                break;
            }
            case n["rootBoardId"]:
                s.rootBoardId = text();
                break;
            case n["currentBoardId"]:
                s.currentBoardId = text();
                break;
            case n["viewportByBoard"]: {
                if (!object())
                    break;
                ViewportMap map;
                m_in.object([&](const ScannedString& key) {
                    const QString id = decodedText(key.data, key.size);
                    if (m_in.peek() != '{')
                        decline();
                    Viewport v;
                    const NameSet& p = kViewportNames;
                    record(p, nullptr, [&](int j) {
                        (j == p["x"] ? v.x : j == p["y"] ? v.y : v.zoom) = number();
                    });
                    map = map.set(id, v);
                });
                s.viewportByBoard = map;
                break;
            }
            case n["recentBoardIds"]: {
                QStringList ids;
                array();
                m_in.array([&] { ids << text(); });
                s.recentBoardIds = ids;
                break;
            }
            default: // the fields that are never saved
                m_in.skip();
            }
        });
        if (stateMembers)
            extras->stateMembers = *stateMembers;
        if (!extras->stateMembers.members.empty() || !extras->cardsByBoard.empty())
            s.extras = std::move(extras);
        return s;
    }

    JsonScanner m_in;
    TextCache m_texts;
    std::shared_ptr<RecordArena> m_arena = std::make_shared<RecordArena>(); // for cards and their data
    // Lists are gathered here and copied out at their size, saving the steps of growing them.
    std::vector<double> m_points;
    std::tuple<std::vector<TodoItem>, std::vector<Stroke>> m_lists;
};

} // namespace

std::optional<DirectBoardRead> readBoardDocumentDirect(const QByteArray& text, const State& initial)
{
    try {
        DirectReader reader(text);
        return reader.read(initial);
    } catch (const Decline&) {
        return std::nullopt;
    }
}

} // namespace pinora
