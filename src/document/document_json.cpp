#include "document/document_json.h"

#include "document/board_reader_common.h"
#include "document/node_types.h"
#include "document/palette.h"

#include "support/json.h"
#include "support/numbers.h"

#include <QHash>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

namespace pinora {

// ---------------------------------------------------------------- writing

namespace {

// A direct JSON writer for the board document: keys are known ASCII, strings are escaped and
// encoded in one pass, numbers take the house form. Much cheaper than a general writer on the
// tens of thousands of small values of a large board.
class Out {
public:
    explicit Out(size_t reserve) { grow(reserve); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Names are literals: their length is known here and they are copied in a few moves.
    template <size_t N> void key(const char (&name)[N])
    {
        ensure(N + 3);
        separate();
        *m_p++ = '"';
        std::memcpy(m_p, name, N - 1);
        m_p += N - 1;
        *m_p++ = '"';
        *m_p++ = ':';
        m_comma = false;
    }
    void keyText(const QString& name)
    {
        ensure(1);
        separate();
        appendString(name);
        put(':');
        m_comma = false;
    }

    void string(const QString& text)
    {
        ensure(1);
        separate();
        appendString(text);
        m_comma = true;
    }
    void nullable(const std::optional<QString>& text)
    {
        if (text)
            string(*text);
        else
            null();
    }
    void null() { value("null"); }
    void boolean(bool b) { value(b ? std::string_view("true") : std::string_view("false")); }
    void number(double v)
    {
        ensure(41);
        separate();
        m_comma = true;
        constexpr double kExact = 9007199254740992.0; // 2^53: every integer below is exact
        if (!std::isfinite(v)) {
            append("null");
            return;
        }
        // Whole numbers (positions, sizes) and numbers with one decimal (stroke points are
        // rounded to 0.1) skip the shortest-form search: when k / 10 reads back as v and v is
        // not whole, "k/10" written with one decimal is its shortest form.
        if (v > -kExact && v < kExact) {
            if (v == double(int64_t(v))) {
                const int64_t k = int64_t(v);
                if (k < 0)
                    *m_p++ = '-';
                appendWhole(k < 0 ? uint64_t(-k) : uint64_t(k));
                return;
            }
            const double tenths = v * 10;
            if (tenths > -kExact && tenths < kExact && tenths == double(int64_t(tenths)) &&
                double(int64_t(tenths)) / 10 == v) {
                const int64_t k = int64_t(tenths);
                if (k < 0)
                    *m_p++ = '-';
                const uint64_t magnitude = k < 0 ? uint64_t(-k) : uint64_t(k);
                appendWhole(magnitude / 10);
                *m_p++ = '.';
                *m_p++ = char('0' + magnitude % 10);
                return;
            }
        }
        m_p = std::to_chars(m_p, m_p + 40, v).ptr;
    }
    void raw(const std::string& json) { value(json); }
    void foreign(const ForeignMembers* members)
    {
        if (!members)
            return;
        for (const auto& [name, json] : members->members) {
            ensure(1);
            separate();
            appendEscaped(name);
            put(':');
            append(json);
            m_comma = true;
        }
    }

    // Field helpers: key then value.
    template <size_t N> void string(const char (&name)[N], const QString& text) { key(name), string(text); }
    template <size_t N> void nullable(const char (&name)[N], const std::optional<QString>& text)
    {
        key(name), nullable(text);
    }
    template <size_t N> void number(const char (&name)[N], double v) { key(name), number(v); }
    template <size_t N> void boolean(const char (&name)[N], bool b) { key(name), boolean(b); }

    // The text written so far; the writer is done with it. The room left over is given back: the
    // text of a large board is kept in memory for as long as it is the latest.
    QByteArray take()
    {
        m_bytes.resize(qsizetype(m_p - m_bytes.data()));
        m_bytes.squeeze();
        return std::move(m_bytes);
    }

private:
    // The text is built in place in the QByteArray handed out at the end, so it is never copied.
    // Capacity is reserved exactly: resize() alone rounds large buffers up to a power of two.
    void grow(size_t need)
    {
        const size_t used = m_bytes.isEmpty() ? 0 : size_t(m_p - m_bytes.data());
        const size_t capacity = std::max(need + used, size_t(m_bytes.size()) * 3 / 2);
        m_bytes.reserve(qsizetype(capacity));
        m_bytes.resize(qsizetype(capacity));
        m_p = m_bytes.data() + used;
        m_end = m_bytes.data() + capacity;
    }
    void ensure(size_t n)
    {
        if (size_t(m_end - m_p) < n)
            grow(n);
    }
    void put(char c)
    {
        ensure(1);
        *m_p++ = c;
    }
    void append(std::string_view text)
    {
        ensure(text.size());
        std::memcpy(m_p, text.data(), text.size());
        m_p += text.size();
    }

    // Positions, sizes and stroke points have a few digits: those are written from a table of
    // digit pairs, the rest by to_chars. Room must be there.
    void appendWhole(uint64_t x)
    {
        static constexpr char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        if (x < 10) {
            *m_p++ = char('0' + x);
        } else if (x < 100) {
            std::memcpy(m_p, pairs + 2 * x, 2);
            m_p += 2;
        } else if (x < 1000) {
            *m_p++ = char('0' + x / 100);
            std::memcpy(m_p, pairs + 2 * (x % 100), 2);
            m_p += 2;
        } else if (x < 10000) {
            std::memcpy(m_p, pairs + 2 * (x / 100), 2);
            std::memcpy(m_p + 2, pairs + 2 * (x % 100), 2);
            m_p += 4;
        } else {
            m_p = std::to_chars(m_p, m_p + 24, x).ptr;
        }
    }

    // A comma before every member and element but the first of its object or array; room for
    // it must be there.
    void separate()
    {
        if (m_comma)
            *m_p++ = ',';
    }
    void open(char bracket)
    {
        ensure(2);
        separate();
        *m_p++ = bracket;
        m_comma = false;
    }
    void close(char bracket)
    {
        put(bracket);
        m_comma = true;
    }
    void value(std::string_view text)
    {
        ensure(text.size() + 1);
        separate();
        std::memcpy(m_p, text.data(), text.size());
        m_p += text.size();
        m_comma = true;
    }

    // Room must be there: at most 6 bytes.
    void escapedChar(unsigned c)
    {
        static const char hex[] = "0123456789abcdef";
        *m_p++ = '\\';
        switch (c) {
        case '"':
            *m_p++ = '"';
            return;
        case '\\':
            *m_p++ = '\\';
            return;
        case '\b':
            *m_p++ = 'b';
            return;
        case '\f':
            *m_p++ = 'f';
            return;
        case '\n':
            *m_p++ = 'n';
            return;
        case '\r':
            *m_p++ = 'r';
            return;
        case '\t':
            *m_p++ = 't';
            return;
        default:
            *m_p++ = 'u';
            *m_p++ = '0';
            *m_p++ = '0';
            *m_p++ = hex[(c >> 4) & 0xf];
            *m_p++ = hex[c & 0xf];
        }
    }

#if defined(__SSE2__)
    // Eight UTF-16 units that are all ASCII from the space on, without a quote or a backslash.
    static bool plainBlock(__m128i v)
    {
        const __m128i ascii =
            _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xff80))), _mm_setzero_si128());
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)), _mm_cmpeq_epi16(v, _mm_set1_epi16('"'))),
            _mm_cmpeq_epi16(v, _mm_set1_epi16('\\')));
        return _mm_movemask_epi8(_mm_andnot_si128(special, ascii)) == 0xffff;
    }
#endif

    // UTF-16 to escaped UTF-8 in one pass; a unit takes at most 6 bytes.
    void appendString(const QString& text)
    {
        const qsizetype n = text.size();
        ensure(size_t(n) * 6 + 2);
        *m_p++ = '"';
        const QChar* p = text.constData();
        const QChar* end = p + n;
#if defined(__SSE2__)
        // Plain ASCII without anything to escape (ids, times, most text) goes eight units at
        // a time, narrowed to bytes.
        while (end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (!plainBlock(v))
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(m_p), _mm_packus_epi16(v, v));
            m_p += 8;
            p += 8;
        }
        // Fewer than eight units left of a text plain so far: the last eight again, written over
        // what they share with the block before.
        if (p != end && end - p < 8 && n >= 8) {
            const QChar* last = end - 8;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
            if (plainBlock(v)) {
                m_p -= p - last;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(m_p), _mm_packus_epi16(v, v));
                m_p += 8;
                *m_p++ = '"';
                return;
            }
        }
#endif
        if (end - p < 8) {
            // A short text (colours, kinds, the tail of a longer one): plain ASCII is copied as is.
            bool plain = true;
            for (const QChar* q = p; q < end; ++q) {
                const char16_t c = q->unicode();
                plain &= c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
            }
            if (plain) {
                for (; p < end; ++p)
                    *m_p++ = char(p->unicode());
                *m_p++ = '"';
                return;
            }
        }
        while (p < end) {
            const char16_t c = (p++)->unicode();
            if (c < 0x80) {
                if (c < 0x20 || c == '"' || c == '\\')
                    escapedChar(c);
                else
                    *m_p++ = char(c);
            } else if (c < 0x800) {
                *m_p++ = char(0xc0 | (c >> 6));
                *m_p++ = char(0x80 | (c & 0x3f));
            } else if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate()) {
                const char32_t u = QChar::surrogateToUcs4(c, (p++)->unicode());
                *m_p++ = char(0xf0 | (u >> 18));
                *m_p++ = char(0x80 | ((u >> 12) & 0x3f));
                *m_p++ = char(0x80 | ((u >> 6) & 0x3f));
                *m_p++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isSurrogate(c)) {
                // A lone surrogate becomes U+FFFD, as QString::toUtf8 writes it.
                *m_p++ = char(0xef);
                *m_p++ = char(0xbf);
                *m_p++ = char(0xbd);
            } else {
                *m_p++ = char(0xe0 | (c >> 12));
                *m_p++ = char(0x80 | ((c >> 6) & 0x3f));
                *m_p++ = char(0x80 | (c & 0x3f));
            }
        }
        *m_p++ = '"';
    }

    // A member name read from a stored document: already UTF-8.
    void appendEscaped(const std::string& utf8)
    {
        ensure(utf8.size() * 6 + 2);
        *m_p++ = '"';
        for (const char c : utf8) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == '"' || c == '\\')
                escapedChar(u);
            else
                *m_p++ = c;
        }
        *m_p++ = '"';
    }

    QByteArray m_bytes;
    char* m_p = nullptr;
    char* m_end = nullptr;
    bool m_comma = false; // a value was written last: the next member or element needs a comma
};

void writePreview(Out& o, const LinkPreview& p)
{
    o.beginObject();
    o.nullable("title", p.title);
    o.nullable("description", p.description);
    o.nullable("siteName", p.siteName);
    o.string("kind", p.kind);
    o.nullable("imageAssetId", p.imageAssetId);
    o.number("imageWidth", p.imageWidth);
    o.number("imageHeight", p.imageHeight);
    o.nullable("faviconAssetId", p.faviconAssetId);
    o.string("fetchedAt", p.fetchedAt);
    o.foreign(p.foreign.get());
    o.endObject();
}

struct DataWriter {
    Out& o;
    void operator()(const TextData& d) const
    {
        o.string("html", d.html);
        o.number("fontSize", d.fontSize);
        o.nullable("background", d.background);
    }
    void operator()(const TitleData& d) const
    {
        o.string("html", d.html);
        o.number("fontSize", d.fontSize);
        o.nullable("background", d.background);
        o.nullable("color", d.color);
        o.string("align", d.align);
        if (d.rotation)
            o.number("rotation", *d.rotation);
    }
    void operator()(const ImageData& d) const
    {
        o.nullable("assetId", d.assetId);
        o.number("naturalWidth", d.naturalWidth);
        o.number("naturalHeight", d.naturalHeight);
        if (d.crop) {
            o.key("crop");
            o.beginObject();
            o.number("x", d.crop->x);
            o.number("y", d.crop->y);
            o.number("width", d.crop->width);
            o.number("height", d.crop->height);
            o.endObject();
        }
        if (d.rotation)
            o.number("rotation", *d.rotation);
        if (d.flipH)
            o.boolean("flipH", *d.flipH);
        if (d.flipV)
            o.boolean("flipV", *d.flipV);
        if (d.hidden)
            o.boolean("hidden", true);
        if (d.transparent)
            o.boolean("transparent", true);
    }
    void operator()(const UrlData& d) const
    {
        o.string("url", d.url);
        if (d.preview) {
            o.key("preview");
            if (*d.preview)
                writePreview(o, **d.preview);
            else
                o.null();
        }
    }
    void operator()(const FileData& d) const
    {
        o.nullable("assetId", d.assetId);
        o.string("name", d.name);
        o.number("size", d.size);
        o.string("mime", d.mime);
    }
    void operator()(const BoardData& d) const { o.string("boardId", d.boardId); }
    void operator()(const TodoData& d) const
    {
        o.key("items");
        o.beginArray();
        for (const TodoItem& item : d.items) {
            o.beginObject();
            o.string("id", item.id);
            o.string("text", item.text);
            o.boolean("done", item.done);
            o.foreign(item.foreign.get());
            o.endObject();
        }
        o.endArray();
    }
    void operator()(const ColumnData& d) const
    {
        o.string("boardId", d.boardId);
        if (d.collapsed)
            o.boolean("collapsed", *d.collapsed);
    }
    void operator()(const FrameData& d) const { o.string("color", d.color); }
    void operator()(const ShapeData& d) const
    {
        o.string("shape", d.shape);
        o.nullable("fill", d.fill);
        o.nullable("stroke", d.stroke);
        o.number("strokeWidth", d.strokeWidth);
    }
    void operator()(const LineData& d) const
    {
        o.string("diagonal", d.diagonal);
        o.string("stroke", d.stroke);
        o.number("strokeWidth", d.strokeWidth);
        o.boolean("dashed", d.dashed);
        o.string("startCap", d.startCap);
        o.string("endCap", d.endCap);
    }
    void operator()(const DrawingData& d) const
    {
        o.key("strokes");
        o.beginArray();
        for (const Stroke& stroke : d.strokes) {
            o.beginObject();
            o.string("color", stroke.color);
            o.number("width", stroke.width);
            o.key("points");
            o.beginArray();
            for (double p : stroke.points)
                o.number(p);
            o.endArray();
            o.endObject();
        }
        o.endArray();
        o.number("naturalWidth", d.naturalWidth);
        o.number("naturalHeight", d.naturalHeight);
    }
};

void writeNode(Out& o, const Node& n)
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
        std::visit(DataWriter{o}, *n.data);
    o.foreign(n.dataForeign.get());
    o.endObject();
    if (!n.draggable)
        o.boolean("draggable", false);
    o.foreign(n.foreign.get());
    o.endObject();
}

void writeBoard(Out& o, const Board& b)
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

void writeList(Out& o, const NodeList& list, const std::vector<StoredExtras::ForeignCard>* foreign)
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

void writeState(Out& o, const State& s)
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
    Out o(4096 + s.boards.size() * 256);
    writeState(o, s);
    return o.take();
}

QByteArray boardDocumentJson(const State& s)
{
    size_t cards = 0;
    s.nodesByBoard.forEach([&](const QString&, const NodeList& list) { cards += list.size(); });
    // About 300 bytes a card in typical boards; growing past a low guess costs less than
    // holding a high one.
    Out o(4096 + cards * 256);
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

LinkPreview readPreview(const rapidjson::Value& v, const QString& id, ReadReport& report)
{
    Fields f(v, kPreviewNames, "card", id, report, " preview");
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
    p.foreign = f.foreign();
    return p;
}

// The card's data from its stored object; absent fields take the kind's defaults.
NodeData readData(NodeType type, const rapidjson::Value* v, const QString& id, ReadReport& report,
                  ForeignPtr& foreign)
{
    static const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& object = v ? *v : empty;
    auto fields = [&](const NameSet& known) { return Fields(object, known, "card", id, report, " data"); };
    switch (type) {
    case NodeType::text: {
        TextData d;
        Fields f = fields(kTextNames);
        d.html = f.text("html");
        d.fontSize = f.number("fontSize", d.fontSize);
        d.background = f.nullableText("background");
        foreign = f.foreign();
        return d;
    }
    case NodeType::title: {
        TitleData d;
        Fields f = fields(kTitleNames);
        d.html = f.text("html");
        d.fontSize = f.number("fontSize", d.fontSize);
        d.background = f.nullableText("background");
        d.color = f.nullableText("color");
        d.align = f.text("align", d.align);
        d.rotation = f.optNumber("rotation");
        if (d.rotation && *d.rotation == 0)
            d.rotation.reset();
        foreign = f.foreign();
        return d;
    }
    case NodeType::image: {
        ImageData d;
        Fields f = fields(kImageNames);
        d.assetId = f.nullableText("assetId");
        d.naturalWidth = f.number("naturalWidth", 0);
        d.naturalHeight = f.number("naturalHeight", 0);
        if (const rapidjson::Value* crop = f.object("crop")) {
            Fields c(*crop, kCropNames, "card", id, report, " crop");
            d.crop = Crop{c.number("x", 0), c.number("y", 0), c.number("width", 1), c.number("height", 1)};
        }
        d.rotation = f.optNumber("rotation");
        d.flipH = f.optFlag("flipH");
        d.flipV = f.optFlag("flipV");
        d.hidden = f.flag("hidden", false);
        d.transparent = f.flag("transparent", false);
        foreign = f.foreign();
        return d;
    }
    case NodeType::url: {
        UrlData d;
        Fields f = fields(kUrlNames);
        d.url = f.text("url");
        if (const rapidjson::Value* preview = f.find("preview"); preview && preview->IsNull())
            d.preview = std::optional<LinkPreview>(); // fetched, nothing to show
        else if ((preview = f.object("preview")))
            d.preview = readPreview(*preview, id, report);
        foreign = f.foreign();
        return d;
    }
    case NodeType::file: {
        FileData d;
        Fields f = fields(kFileNames);
        d.assetId = f.nullableText("assetId");
        d.name = f.text("name");
        d.size = f.number("size", 0);
        d.mime = f.text("mime");
        foreign = f.foreign();
        return d;
    }
    case NodeType::board: {
        BoardData d;
        Fields f = fields(kBoardDataNames);
        d.boardId = f.text("boardId");
        foreign = f.foreign();
        return d;
    }
    case NodeType::todo: {
        TodoData d;
        Fields f = fields(kTodoNames);
        if (const rapidjson::Value* items = f.array("items")) {
            for (const auto& item : items->GetArray()) {
                if (!item.IsObject()) {
                    report.problems << QStringLiteral("card %1: a to-do item is not an object").arg(id);
                    continue;
                }
                Fields i(item, kTodoItemNames, "card", id, report, " item");
                d.items.push_back(TodoItem{i.text("id"), i.text("text"), i.flag("done", false), i.foreign()});
            }
        }
        foreign = f.foreign();
        return d;
    }
    case NodeType::column: {
        ColumnData d;
        Fields f = fields(kColumnNames);
        d.boardId = f.text("boardId");
        d.collapsed = f.optFlag("collapsed");
        foreign = f.foreign();
        return d;
    }
    case NodeType::frame: {
        FrameData d;
        Fields f = fields(kFrameNames);
        d.color = f.text("color", d.color);
        foreign = f.foreign();
        return d;
    }
    case NodeType::shape: {
        ShapeData d;
        Fields f = fields(kShapeNames);
        d.shape = f.text("shape", d.shape);
        d.fill = f.nullableText("fill", d.fill);
        d.stroke = f.nullableText("stroke");
        d.strokeWidth = f.number("strokeWidth", d.strokeWidth);
        foreign = f.foreign();
        return d;
    }
    case NodeType::line: {
        LineData d;
        Fields f = fields(kLineNames);
        d.diagonal = f.text("diagonal", d.diagonal);
        d.stroke = f.text("stroke", d.stroke);
        d.strokeWidth = f.number("strokeWidth", d.strokeWidth);
        d.dashed = f.flag("dashed", d.dashed);
        d.startCap = f.text("startCap", d.startCap);
        d.endCap = f.text("endCap", d.endCap);
        foreign = f.foreign();
        return d;
    }
    case NodeType::drawing: {
        DrawingData d;
        Fields f = fields(kDrawingNames);
        if (const rapidjson::Value* strokes = f.array("strokes")) {
            d.strokes.reserve(strokes->Size());
            for (const auto& item : strokes->GetArray()) {
                if (!item.IsObject()) {
                    report.problems << QStringLiteral("card %1: a stroke is not an object").arg(id);
                    continue;
                }
                Fields sf(item, kStrokeNames, "card", id, report, " stroke");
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
        foreign = f.foreign();
        return d;
    }
    }
    return TextData{};
}

// The kind named in a stored card, without making a string for it.
std::optional<NodeType> typeFromName(std::string_view name)
{
    static const char* const names[] = {"text", "title",  "image", "url",   "file", "board",
                                        "todo", "column", "frame", "shape", "line", "drawing"};
    for (int i = 0; i < kNodeTypeCount; ++i)
        if (name == names[i])
            return NodeType(i);
    return std::nullopt;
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
        typeFromName(std::string_view(typeIt->value.GetString(), typeIt->value.GetStringLength()));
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
    n->data = std::make_shared<const NodeData>(readData(*type, data, n->id, report, n->dataForeign));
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
