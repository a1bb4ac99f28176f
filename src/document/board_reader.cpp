#include "document/board_reader.h"

#include "document/board_reader_common.h"
#include "document/node_factory.h"
#include "document/palette.h"
#include "support/json.h"

#include <rapidjson/document.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pinora {

namespace {

using namespace stored;

// Thrown inside the reader when a document needs the general reader; it never leaves this file.
struct Decline {};

[[noreturn]] void decline()
{
    throw Decline{};
}

// A stored string, unescaped: in the text itself when it held no escape, else in the scanner's
// scratch buffer, where it lasts until the next string is read.
struct Str {
    const char* data;
    size_t size;
    bool inText;
    std::string_view view() const { return {data, size}; }
};

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A pull scanner over JSON text that ends in a NUL byte. It accepts nothing RapidJSON refuses,
// and declines some of what RapidJSON takes (a NUL byte before the end, a lone surrogate escape,
// a number out of the range of doubles, very deep nesting) for the general reader to judge.
class Scanner {
public:
    Scanner(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    char peek()
    {
        // Stored documents are compact: the common case is one test.
        while (static_cast<unsigned char>(*m_p) <= ' ' &&
               (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
        return *m_p;
    }
    // Where the next value starts, and where the last one ended.
    const char* next() { return peek(), m_p; }
    const char* here() const { return m_p; }
    void seek(const char* p) { m_p = p; }
    void advance() { ++m_p; }
    bool atEnd() { return peek(), m_p == m_end; }

    // Whether the next member starts with the given known name, stored compactly; then it is
    // read over up to its value. Members written by this program mostly come in a known order:
    // this spares reading and looking up their names.
    bool member(const NameSet::Member* m)
    {
        if (!m || m_end - m_p < 24)
            return false;
        const uint64_t differ = ((load(m_p) ^ m->words[0]) & m->masks[0]) |
                                ((load(m_p + 8) ^ m->words[1]) & m->masks[1]) |
                                ((load(m_p + 16) ^ m->words[2]) & m->masks[2]);
        if (differ)
            return false;
        m_p += m->length;
        return true;
    }

    // The first eight bytes of a string as NameSet::head gives them.
    uint64_t head(const Str& s) const
    {
        if (s.size >= 8 || !s.inText || m_end - s.data < 8)
            return s.size >= 8 ? load(s.data) : NameSet::head(s.data, s.size);
        // A short name in the text: the bytes after it are there to be read and masked off.
        return load(s.data) & ((uint64_t(1) << (8 * s.size)) - 1);
    }

    void expect(char c)
    {
        if (peek() != c)
            decline();
        ++m_p;
    }

    // Calls member(name) for each member; it must read the value.
    template <typename F> void object(F&& member)
    {
        expect('{');
        if (peek() == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            const Str name = string();
            expect(':');
            member(name);
            const char c = peek();
            ++m_p;
            if (c == '}')
                return;
            if (c != ',')
                decline();
        }
    }
    // Calls item() for each element; it must read the element.
    template <typename F> void array(F&& item)
    {
        expect('[');
        if (peek() == ']') {
            ++m_p;
            return;
        }
        for (;;) {
            item();
            const char c = peek();
            ++m_p;
            if (c == ']')
                return;
            if (c != ',')
                decline();
        }
    }

    Str string()
    {
        if (peek() != '"')
            decline();
        const char* const start = ++m_p;
        const char* const stop = stopIn(start);
        if (*stop == '"') {
            m_p = stop + 1;
            return {start, size_t(stop - start), true};
        }
        if (*stop != '\\')
            decline(); // a control character, or the end of the text
        m_p = stop;
        return unescaped(start);
    }

    bool null() { return peek() == 'n' && word("null"); }
    bool boolean()
    {
        const char c = peek();
        if (c == 't' && word("true"))
            return true;
        if (c == 'f' && word("false"))
            return false;
        decline();
    }
    bool atNumber() { return peek() == '-' || isDigit(*m_p); }

    // The value RapidJSON reads with full precision. Stored numbers are mostly short: whole
    // ones and decimals of up to 15 digits are read here, exactly (a decimal is one correctly
    // rounded division); anything else goes the longer way.
    [[gnu::always_inline]] double number()
    {
        const char* const start = next();
        const bool negative = *start == '-';
        const char* const first = start + negative;
        const char* p = first;
        uint64_t mantissa = 0;
        addDigits(p, mantissa);
        const ptrdiff_t whole = p - first;
        if (whole == 0 || whole > 15 || (*first == '0' && whole > 1))
            return longNumber(start);
        if (*p == '.') {
            const char* const fraction = ++p;
            addDigits(p, mantissa);
            const ptrdiff_t places = p - fraction;
            if (places == 0 || whole + places > 15 || *p == 'e' || *p == 'E')
                return longNumber(start);
            m_p = p;
            const double v = double(mantissa) / kPowersOfTen[places];
            return negative ? -v : v;
        }
        if (*p == 'e' || *p == 'E')
            return longNumber(start);
        m_p = p;
        return negative && mantissa ? -double(mantissa) : double(mantissa); // "-0" is the integer 0
    }

    // Reads over any value.
    void skip(int depth = 0)
    {
        if (depth > kMaxDepth)
            decline();
        switch (peek()) {
        case '"':
            string();
            return;
        case '{':
            object([&](const Str&) { skip(depth + 1); });
            return;
        case '[':
            array([&] { skip(depth + 1); });
            return;
        case 't':
        case 'f':
            boolean();
            return;
        case 'n':
            if (!null())
                decline();
            return;
        default:
            number();
        }
    }

    // The next value in the compact form the general reader keeps unknown members in.
    std::string compactValue()
    {
        const char* start = next();
        skip();
        return compact(start, m_p);
    }
    static std::string compact(const char* begin, const char* end)
    {
        rapidjson::Document doc;
        if (json::parseInto(doc, begin, size_t(end - begin)).IsError())
            decline();
        const QByteArray text = json::toCompact(doc);
        return std::string(text.constData(), size_t(text.size()));
    }

private:
    static constexpr int kMaxDepth = 200;
    static constexpr uint64_t kOnes = 0x0101010101010101ull;
    static constexpr uint64_t kHighs = 0x8080808080808080ull;

    static constexpr uint64_t zeroByte(uint64_t w) { return (w - kOnes) & ~w & kHighs; }
    // A quote, a backslash or a byte below 0x20 may be among the eight.
    static constexpr bool mayStop(uint64_t w)
    {
        return (zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\')) |
                ((w - kOnes * 0x20) & ~w & kHighs)) != 0;
    }

    static uint64_t load(const char* p)
    {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            w = std::byteswap(w);
        return w;
    }

    // Any other number: checked against the JSON grammar and read by from_chars, which rounds
    // correctly as well.
    double longNumber(const char* start)
    {
        const char* p = start + (*start == '-');
        if (*p == '0')
            ++p;
        else if (isDigit(*p))
            while (isDigit(*p))
                ++p;
        else
            decline();
        if (*p == '.') {
            ++p;
            if (!isDigit(*p))
                decline();
            while (isDigit(*p))
                ++p;
        }
        if (*p == 'e' || *p == 'E') {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            if (!isDigit(*p))
                decline();
            while (isDigit(*p))
                ++p;
        }
        m_p = p;
        return parsed(start);
    }

    // Adds the run of digits at p to the decimal value in mantissa and moves p past them.
    // Stored numbers have few digits: a plain loop beats summing eight bytes at once.
    static void addDigits(const char*& p, uint64_t& mantissa)
    {
        for (; isDigit(*p); ++p)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
    }

    // The number from start to here, correctly rounded.
    double parsed(const char* start) const
    {
        double v = 0;
        const auto [end, error] = std::from_chars(start, m_p, v);
        if (error != std::errc() || end != m_p)
            decline(); // beyond the range of doubles
        return v;
    }

    // The first byte from p on that may end a string or start an escape: a quote, a backslash
    // or a byte below 0x20 (the NUL after the text among them). Whole blocks are tested at once
    // while they lie inside the text.
    const char* stopIn(const char* p) const
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1f);
        while (m_end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                             _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
            if (const int mask = _mm_movemask_epi8(hit))
                return p + std::countr_zero(unsigned(mask));
            p += 16;
        }
#else
        while (m_end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (mayStop(w))
                break;
            p += 8;
        }
#endif
        while (static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        return p;
    }

    bool word(std::string_view w)
    {
        if (size_t(m_end - m_p) < w.size() || std::memcmp(m_p, w.data(), w.size()) != 0)
            return false;
        m_p += w.size();
        return true;
    }

    // The rest of a string that holds an escape, decoded into the scratch buffer.
    Str unescaped(const char* start)
    {
        m_scratch.assign(start, m_p);
        for (;;) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return {m_scratch.data(), m_scratch.size(), false};
            }
            if (c < 0x20)
                decline();
            if (c != '\\') {
                m_scratch.push_back(char(c));
                ++m_p;
                continue;
            }
            const char e = m_p[1];
            m_p += 2;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                m_scratch.push_back(e);
                break;
            case 'b':
                m_scratch.push_back('\b');
                break;
            case 'f':
                m_scratch.push_back('\f');
                break;
            case 'n':
                m_scratch.push_back('\n');
                break;
            case 'r':
                m_scratch.push_back('\r');
                break;
            case 't':
                m_scratch.push_back('\t');
                break;
            case 'u': {
                char32_t u = hex4();
                if (u >= 0xd800 && u <= 0xdbff) {
                    if (m_p[0] != '\\' || m_p[1] != 'u')
                        decline();
                    m_p += 2;
                    const char32_t low = hex4();
                    if (low < 0xdc00 || low > 0xdfff)
                        decline();
                    u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
                } else if (u >= 0xdc00 && u <= 0xdfff) {
                    decline();
                }
                appendUtf8(u);
                break;
            }
            default: // also the end of the text after a backslash
                decline();
            }
        }
    }

    // Four hex digits; reading stops at the first byte that is none, so never past the end.
    char32_t hex4()
    {
        char32_t u = 0;
        for (int i = 0; i < 4; ++i, ++m_p) {
            const char c = *m_p;
            u <<= 4;
            if (isDigit(c))
                u |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                u |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                u |= char32_t(c - 'A' + 10);
            else
                decline();
        }
        return u;
    }

    void appendUtf8(char32_t u)
    {
        if (u < 0x80) {
            m_scratch.push_back(char(u));
        } else if (u < 0x800) {
            m_scratch.push_back(char(0xc0 | (u >> 6)));
            m_scratch.push_back(char(0x80 | (u & 0x3f)));
        } else if (u < 0x10000) {
            m_scratch.push_back(char(0xe0 | (u >> 12)));
            m_scratch.push_back(char(0x80 | ((u >> 6) & 0x3f)));
            m_scratch.push_back(char(0x80 | (u & 0x3f)));
        } else {
            m_scratch.push_back(char(0xf0 | (u >> 18)));
            m_scratch.push_back(char(0x80 | ((u >> 12) & 0x3f)));
            m_scratch.push_back(char(0x80 | ((u >> 6) & 0x3f)));
            m_scratch.push_back(char(0x80 | (u & 0x3f)));
        }
    }

    const char* m_p;
    const char* m_end;
    std::string m_scratch;
};

// The cards of a loaded document and their data are made in large blocks rather than one
// allocation each: for a board of thousands of cards this is a good part of the reading time.
// Every record made here holds the arena, whose blocks are given back when the last of them is
// gone; a card deleted in the meantime keeps its place until then.
class RecordArena {
public:
    void* allocate(size_t size, size_t align)
    {
        size_t offset = (m_used + align - 1) & ~(align - 1);
        if (!m_block || offset + size > m_capacity) {
            m_capacity = std::max(size, kBlock);
            m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(m_capacity));
            m_block = m_blocks.back().get();
            offset = 0;
        }
        m_used = offset + size;
        return m_block + offset;
    }

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_block = nullptr;
    size_t m_used = 0;
    size_t m_capacity = 0;
};

// For std::allocate_shared: the record and its count come from the arena and are never given
// back one by one.
template <typename T> struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<RecordArena> arena;

    explicit ArenaAllocator(std::shared_ptr<RecordArena> a) : arena(std::move(a)) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) {}
    template <typename U> bool operator==(const ArenaAllocator<U>& other) const
    {
        return arena == other.arena;
    }
};

std::optional<NodeType> typeFromName(std::string_view name)
{
    static constexpr std::string_view names[] = {"text", "title",  "image", "url",   "file", "board",
                                                 "todo", "column", "frame", "shape", "line", "drawing"};
    for (int i = 0; i < kNodeTypeCount; ++i)
        if (name == names[i])
            return NodeType(i);
    return std::nullopt;
}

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
        m_in.object([&](const Str& name) {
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

    QString text()
    {
        const Str s = m_in.string();
        return s.inText ? m_texts.get(s.data, s.size) : decodedText(s.data, s.size);
    }
    // A field that most often keeps the value it starts with (a default or a shared colour):
    // when the stored text is that value, the field is left as it is.
    void textUnlessSame(QString& field)
    {
        const Str s = m_in.string();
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
    std::optional<QString> nullableText()
    {
        if (m_in.null())
            return std::nullopt;
        return text();
    }
    double number() { return m_in.number(); }
    std::optional<double> optNumber()
    {
        if (m_in.null())
            return std::nullopt;
        return m_in.number();
    }
    bool flag() { return m_in.boolean(); }
    std::optional<bool> optFlag()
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

    void keep(std::shared_ptr<ForeignMembers>& members, const Str& name)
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
        uint32_t seen = 0;
        std::shared_ptr<ForeignMembers> kept;
        size_t next = 0; // the known name expected next
        m_in.expect('{');
        if (m_in.peek() == '}')
            return m_in.advance();
        for (;;) {
            int i;
            if (m_in.peek() == '"' && m_in.member(names.member(next))) {
                i = int(next);
            } else {
                const Str name = m_in.string();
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
            const char c = m_in.peek();
            m_in.advance();
            if (c == '}')
                break;
            if (c != ',')
                decline();
        }
        if (foreign)
            *foreign = std::move(kept);
    }

    LinkPreview readPreview()
    {
        LinkPreview p;
        const NameSet& n = kPreviewNames;
        record(n, &p.foreign, [&](int i) {
            switch (i) {
            case n["title"]:
                p.title = nullableText();
                break;
            case n["description"]:
                p.description = nullableText();
                break;
            case n["siteName"]:
                p.siteName = nullableText();
                break;
            case n["kind"]:
                textUnlessSame(p.kind);
                break;
            case n["imageAssetId"]:
                p.imageAssetId = nullableText();
                break;
            case n["imageWidth"]:
                p.imageWidth = number();
                break;
            case n["imageHeight"]:
                p.imageHeight = number();
                break;
            case n["faviconAssetId"]:
                p.faviconAssetId = nullableText();
                break;
            case n["fetchedAt"]:
                p.fetchedAt = text();
                break;
            }
        });
        return p;
    }

    std::vector<TodoItem> readItems()
    {
        std::vector<TodoItem>& items = m_items;
        items.clear();
        array();
        m_in.array([&] {
            TodoItem item;
            const NameSet& n = kTodoItemNames;
            record(n, &item.foreign, [&](int i) {
                switch (i) {
                case n["id"]:
                    item.id = text();
                    break;
                case n["text"]:
                    item.text = text();
                    break;
                case n["done"]:
                    item.done = flag();
                    break;
                }
            });
            items.push_back(std::move(item));
        });
        return {std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())};
    }

    std::vector<Stroke> readStrokes()
    {
        std::vector<Stroke>& strokes = m_strokes;
        strokes.clear();
        array();
        m_in.array([&] {
            static const QString ink = QString::fromLatin1(kInk);
            Stroke stroke{ink, 4, {}};
            const NameSet& n = kStrokeNames;
            record(n, nullptr, [&](int i) {
                switch (i) {
                case n["color"]:
                    textUnlessSame(stroke.color);
                    break;
                case n["width"]:
                    stroke.width = number();
                    break;
                case n["points"]:
                    array();
                    m_points.clear();
                    m_in.array([&] {
                        // Only numbers are points; anything else is passed over.
                        if (m_in.atNumber())
                            m_points.push_back(m_in.number());
                        else
                            m_in.skip();
                    });
                    stroke.points.assign(m_points.begin(), m_points.end());
                    break;
                }
            });
            strokes.push_back(std::move(stroke));
        });
        return {std::make_move_iterator(strokes.begin()), std::make_move_iterator(strokes.end())};
    }

    // The card's data from its stored object; absent fields take the kind's defaults.
    NodeData readData(NodeType type, ForeignPtr& foreign)
    {
        switch (type) {
        case NodeType::text: {
            TextData d;
            const NameSet& n = kTextNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["html"]:
                    d.html = text();
                    break;
                case n["fontSize"]:
                    d.fontSize = number();
                    break;
                case n["background"]:
                    d.background = nullableText();
                    break;
                }
            });
            return d;
        }
        case NodeType::title: {
            TitleData d;
            const NameSet& n = kTitleNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["html"]:
                    d.html = text();
                    break;
                case n["fontSize"]:
                    d.fontSize = number();
                    break;
                case n["background"]:
                    d.background = nullableText();
                    break;
                case n["color"]:
                    d.color = nullableText();
                    break;
                case n["align"]:
                    textUnlessSame(d.align);
                    break;
                case n["rotation"]:
                    d.rotation = optNumber();
                    break;
                }
            });
            if (d.rotation && *d.rotation == 0)
                d.rotation.reset();
            return d;
        }
        case NodeType::image: {
            ImageData d;
            const NameSet& n = kImageNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["assetId"]:
                    d.assetId = nullableText();
                    break;
                case n["naturalWidth"]:
                    d.naturalWidth = number();
                    break;
                case n["naturalHeight"]:
                    d.naturalHeight = number();
                    break;
                case n["crop"]:
                    if (object()) {
                        Crop crop;
                        const NameSet& c = kCropNames;
                        record(c, nullptr, [&](int j) {
                            switch (j) {
                            case c["x"]:
                                crop.x = number();
                                break;
                            case c["y"]:
                                crop.y = number();
                                break;
                            case c["width"]:
                                crop.width = number();
                                break;
                            case c["height"]:
                                crop.height = number();
                                break;
                            }
                        });
                        d.crop = crop;
                    }
                    break;
                case n["rotation"]:
                    d.rotation = optNumber();
                    break;
                case n["flipH"]:
                    d.flipH = optFlag();
                    break;
                case n["flipV"]:
                    d.flipV = optFlag();
                    break;
                case n["hidden"]:
                    d.hidden = flag();
                    break;
                case n["transparent"]:
                    d.transparent = flag();
                    break;
                }
            });
            return d;
        }
        case NodeType::url: {
            UrlData d;
            const NameSet& n = kUrlNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["url"]:
                    d.url = text();
                    break;
                case n["preview"]:
                    if (m_in.null())
                        d.preview = std::optional<LinkPreview>(); // fetched, nothing to show
                    else if (object())
                        d.preview = readPreview();
                    break;
                }
            });
            return d;
        }
        case NodeType::file: {
            FileData d;
            const NameSet& n = kFileNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["assetId"]:
                    d.assetId = nullableText();
                    break;
                case n["name"]:
                    d.name = text();
                    break;
                case n["size"]:
                    d.size = number();
                    break;
                case n["mime"]:
                    d.mime = text();
                    break;
                }
            });
            return d;
        }
        case NodeType::board: {
            BoardData d;
            record(kBoardDataNames, &foreign, [&](int) { d.boardId = text(); });
            return d;
        }
        case NodeType::todo: {
            TodoData d;
            record(kTodoNames, &foreign, [&](int) { d.items = readItems(); });
            return d;
        }
        case NodeType::column: {
            ColumnData d;
            const NameSet& n = kColumnNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["boardId"]:
                    d.boardId = text();
                    break;
                case n["collapsed"]:
                    d.collapsed = optFlag();
                    break;
                }
            });
            return d;
        }
        case NodeType::frame: {
            FrameData d;
            record(kFrameNames, &foreign, [&](int) { textUnlessSame(d.color); });
            return d;
        }
        case NodeType::shape: {
            ShapeData d;
            const NameSet& n = kShapeNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["shape"]:
                    textUnlessSame(d.shape);
                    break;
                case n["fill"]:
                    d.fill = nullableText();
                    break;
                case n["stroke"]:
                    d.stroke = nullableText();
                    break;
                case n["strokeWidth"]:
                    d.strokeWidth = number();
                    break;
                }
            });
            return d;
        }
        case NodeType::line: {
            LineData d;
            const NameSet& n = kLineNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["diagonal"]:
                    textUnlessSame(d.diagonal);
                    break;
                case n["stroke"]:
                    textUnlessSame(d.stroke);
                    break;
                case n["strokeWidth"]:
                    d.strokeWidth = number();
                    break;
                case n["dashed"]:
                    d.dashed = flag();
                    break;
                case n["startCap"]:
                    textUnlessSame(d.startCap);
                    break;
                case n["endCap"]:
                    textUnlessSame(d.endCap);
                    break;
                }
            });
            return d;
        }
        case NodeType::drawing: {
            DrawingData d;
            const NameSet& n = kDrawingNames;
            record(n, &foreign, [&](int i) {
                switch (i) {
                case n["strokes"]:
                    d.strokes = readStrokes();
                    break;
                case n["naturalWidth"]:
                    d.naturalWidth = number();
                    break;
                case n["naturalHeight"]:
                    d.naturalHeight = number();
                    break;
                }
            });
            return d;
        }
        }
        decline();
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
                const Str type = m_in.string();
                hasType = true;
                if (const auto t = typeFromName(type.view())) {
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
                    n->data = made<const NodeData>(readData(n->type, n->dataForeign));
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
                {cards.empty() ? QString() : cards.back()->id, Scanner::compact(start, m_in.here())});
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
                n->data = made<const NodeData>(readData(n->type, n->dataForeign));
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
                m_in.object([&](const Str& key) {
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
                m_in.object([&](const Str& key) {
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
                m_in.object([&](const Str& key) {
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

    Scanner m_in;
    TextCache m_texts;
    std::shared_ptr<RecordArena> m_arena = std::make_shared<RecordArena>(); // for cards and their data
    // Lists are gathered here and copied out at their size, saving the steps of growing them.
    std::vector<double> m_points;
    std::vector<Stroke> m_strokes;
    std::vector<TodoItem> m_items;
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
