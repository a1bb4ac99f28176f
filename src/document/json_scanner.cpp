#include "document/json_scanner.h"

#include "support/json.h"

#include <rapidjson/document.h>

#include <charconv>

namespace pinora::stored {

void decline()
{
    throw Decline{};
}

void JsonScanner::skip(int depth)
{
    if (depth > kMaxDepth)
        decline();
    switch (peek()) {
    case '"':
        string();
        return;
    case '{':
        object([&](const ScannedString&) { skip(depth + 1); });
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

std::string JsonScanner::compactValue()
{
    const char* start = next();
    skip();
    return compact(start, m_p);
}

std::string JsonScanner::compact(const char* begin, const char* end)
{
    rapidjson::Document doc;
    if (json::parseInto(doc, begin, size_t(end - begin)).IsError())
        decline();
    const QByteArray text = json::toCompact(doc);
    return std::string(text.constData(), size_t(text.size()));
}

double JsonScanner::longNumber(const char* start)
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

double JsonScanner::parsed(const char* start) const
{
    double v = 0;
    const auto [end, error] = std::from_chars(start, m_p, v);
    if (error != std::errc() || end != m_p)
        decline(); // beyond the range of doubles
    return v;
}

ScannedString JsonScanner::unescaped(const char* start)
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

char32_t JsonScanner::hex4()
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

void JsonScanner::appendUtf8(char32_t u)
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

} // namespace pinora::stored
