#pragma once

#include "document/records.h"

#include <QByteArray>
#include <QString>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pinora {

// A direct JSON writer for the board document: keys are known ASCII, strings are escaped and
// encoded in one pass, numbers take the house form. Much cheaper than a general writer on the
// tens of thousands of small values of a large board.
class JsonOutput {
public:
    explicit JsonOutput(size_t reserve) { grow(reserve); }
    JsonOutput(const JsonOutput&) = delete;
    JsonOutput& operator=(const JsonOutput&) = delete;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Names are known ASCII, given as literals or constants: once inlined their length is known
    // and they are copied in a few moves.
    [[gnu::always_inline]] void key(std::string_view name)
    {
        ensure(name.size() + 4);
        separate();
        *m_p++ = '"';
        std::memcpy(m_p, name.data(), name.size());
        m_p += name.size();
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
    void string(std::string_view name, const QString& text) { key(name), string(text); }
    void nullable(std::string_view name, const std::optional<QString>& text) { key(name), nullable(text); }
    void number(std::string_view name, double v) { key(name), number(v); }
    void boolean(std::string_view name, bool b) { key(name), boolean(b); }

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

} // namespace pinora
