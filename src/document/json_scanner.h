#pragma once

#include "document/board_reader_common.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pinora::stored {

// Thrown by the scanner, and by the direct reader, when a document needs the
// general reader; the direct reader catches it.
struct Decline {};

[[noreturn]] void decline();

// A stored string, unescaped: in the text itself when it held no escape, else
// in the scanner's scratch buffer, where it lasts until the next string is
// read.
struct ScannedString {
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

// A pull scanner over JSON text that ends in a NUL byte. It accepts nothing
// RapidJSON refuses, and declines some of what RapidJSON takes (a NUL byte
// before the end, a lone surrogate escape, a number out of the range of
// doubles, very deep nesting) for the general reader to judge.
class JsonScanner {
public:
    JsonScanner(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    [[gnu::always_inline]] char peek()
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

    // Whether the next member starts with the given known name, stored compactly;
    // then it is read over up to its value. Members written by this program
    // mostly come in a known order: this spares reading and looking up their
    // names.
    [[gnu::always_inline]] bool member(const NameSet::Member* m)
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
    [[gnu::always_inline]] uint64_t head(const ScannedString& s) const
    {
        if (s.size >= 8 || !s.inText || m_end - s.data < 8)
            return s.size >= 8 ? load(s.data) : NameSet::head(s.data, s.size);
        // A short name in the text: the bytes after it are there to be read and
        // masked off.
        return load(s.data) & ((uint64_t(1) << (8 * s.size)) - 1);
    }

    [[gnu::always_inline]] void expect(char c)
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
            const ScannedString name = string();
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

    [[gnu::always_inline]] ScannedString string()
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

    [[gnu::always_inline]] bool null() { return peek() == 'n' && word("null"); }
    [[gnu::always_inline]] bool boolean()
    {
        const char c = peek();
        if (c == 't' && word("true"))
            return true;
        if (c == 'f' && word("false"))
            return false;
        decline();
    }
    [[gnu::always_inline]] bool atNumber() { return peek() == '-' || isDigit(*m_p); }

    // The value RapidJSON reads with full precision. Stored numbers are mostly
    // short: whole ones and decimals of up to 15 digits are read here, exactly (a
    // decimal is one correctly rounded division); anything else goes the longer
    // way.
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
    void skip(int depth = 0);

    // The next value in the compact form the general reader keeps unknown members
    // in.
    std::string compactValue();
    static std::string compact(const char* begin, const char* end);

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

    [[gnu::always_inline]] static uint64_t load(const char* p)
    {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            w = std::byteswap(w);
        return w;
    }

    // Any other number: checked against the JSON grammar and read by from_chars,
    // which rounds correctly as well.
    double longNumber(const char* start);

    // Adds the run of digits at p to the decimal value in mantissa and moves p
    // past them. Stored numbers have few digits: a plain loop beats summing eight
    // bytes at once.
    static void addDigits(const char*& p, uint64_t& mantissa)
    {
        for (; isDigit(*p); ++p)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
    }

    // The number from start to here, correctly rounded.
    double parsed(const char* start) const;

    // The first byte from p on that may end a string or start an escape: a quote,
    // a backslash or a byte below 0x20 (the NUL after the text among them). Whole
    // blocks are tested at once while they lie inside the text.
    [[gnu::always_inline]] const char* stopIn(const char* p) const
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

    [[gnu::always_inline]] bool word(std::string_view w)
    {
        if (size_t(m_end - m_p) < w.size() || std::memcmp(m_p, w.data(), w.size()) != 0)
            return false;
        m_p += w.size();
        return true;
    }

    // The rest of a string that holds an escape, decoded into the scratch buffer.
    ScannedString unescaped(const char* start);

    // Four hex digits; reading stops at the first byte that is none, so never
    // past the end.
    char32_t hex4();

    void appendUtf8(char32_t u);

    const char* m_p;
    const char* m_end;
    std::string m_scratch;
};

} // namespace pinora::stored
