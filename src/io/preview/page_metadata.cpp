/*
 * Extracts preview metadata from an HTML page with a small hand-written scanner. parsePageMetadata
 * first removes script and style elements, then walks every '<'. It skips comments and reads the
 * attributes of meta, link, base and the first title tag. Meta values are kept per lower-cased
 * key, with the first occurrence winning, and icon links are collected with their declared size.
 * Afterwards it picks the title, description, site name and image from preferred keys in order,
 * resolves addresses against the base, classifies the page as video or page, and chooses a favicon
 * with a /favicon.ico fallback. decodeEntities and cleanText turn raw text into display strings.
 */
#include "io/preview/page_metadata.h"

#include "io/preview/web_address.h"

#include <QHash>

#include <algorithm>

namespace pinora {

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isWordChar(QChar c)
{
    // ASCII only, so a non-ASCII letter next to "icon" counts as a word boundary.
    return c.unicode() < 128 && (isAsciiLetter(c.unicode()) || isDigit(c.unicode()) || c == u'_');
}

char16_t lowerAscii(char16_t c)
{
    // Touches only A to Z, so matches do not depend on locale.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// True when `text` at `pos` starts with the lower-case ASCII `word`, in any case.
bool startsWithAt(QStringView text, qsizetype pos, QStringView word)
{
    // Only the text side is lowered, so callers must pass `word` already in lower case.
    if (pos + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (lowerAscii(text[pos + i].unicode()) != word[i].unicode())
            return false;
    return true;
}

// After a tag name: white space, '/', '>' or the end of the text.
bool endsTagName(QStringView text, qsizetype pos)
{
    // The end of the text also ends a name, so a truncated "<meta" at the very end still matches.
    if (pos >= text.size())
        return true;
    const QChar c = text[pos];
    return c.isSpace() || c == u'/' || c == u'>';
}

// `<name` at pos, as a whole tag name.
bool isStartTag(QStringView text, qsizetype pos, QStringView name)
{
    // pos is the '<'. "<META content=x>" matches "meta", while "<metadata>" does not because 'd'
    // does not end the name.
    return startsWithAt(text, pos + 1, name) && endsTagName(text, pos + 1 + name.size());
}

// Drops every script and style element with its content, each up to its first closing tag.
QString stripScriptsAndStyles(QStringView html)
{
    // out stays null until the first removal, so a page without script or style is returned as a
    // plain copy.
    QString out;
    qsizetype copied = 0;
    qsizetype pos = 0;
    while ((pos = html.indexOf(u'<', pos)) >= 0) {
        QStringView closing;
        if (isStartTag(html, pos, u"script"))
            closing = u"</script";
        else if (isStartTag(html, pos, u"style"))
            closing = u"</style";
        if (closing.isEmpty()) {
            ++pos;
            continue;
        }
        // Example "<script>a</script>b": the tag is at 0, its close at 9 and '>' at 17, so end is
        // 18 and only "b" is kept.
        const qsizetype close = html.indexOf(closing, pos + 1, Qt::CaseInsensitive);
        // The unclosed element and everything after it are copied through unchanged.
        if (close < 0)
            break; // never closed: nothing to remove
        // A closing tag with no '>' drops everything to the end of the text.
        const qsizetype gt = html.indexOf(u'>', close);
        const qsizetype end = gt < 0 ? html.size() : gt + 1;
        if (out.isNull())
            out.reserve(html.size());
        out.append(html.mid(copied, pos - copied));
        copied = end;
        pos = end;
    }
    if (out.isNull())
        return html.toString();
    out.append(html.mid(copied));
    return out;
}

void setAttribute(TagAttributes& attributes, QString name, QString value)
{
    // A repeated attribute name overwrites the earlier value in place, so the last value wins and
    // the first position is kept.
    for (auto& [n, v] : attributes) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    attributes.emplace_back(std::move(name), std::move(value));
}

// Reads attributes from `pos` (just after the tag name) up to the tag's closing '>';
// returns the position after it.
qsizetype readAttributes(QStringView text, qsizetype pos, TagAttributes& attributes)
{
    const qsizetype n = text.size();
    auto isNameChar = [](QChar c) {
        return !c.isSpace() && c != u'"' && c != u'\'' && c != u'<' && c != u'>' && c != u'/' && c != u'=';
    };
    while (pos < n) {
        const QChar c = text[pos];
        // Skipping '/' keeps self-closing "<meta ... />" and stray slashes from forming attribute
        // names.
        if (c.isSpace() || c == u'/') {
            ++pos;
            continue;
        }
        if (c == u'>')
            return pos + 1;
        const qsizetype nameStart = pos;
        while (pos < n && isNameChar(text[pos]))
            ++pos;
        // Only a quote, '<' or '=' can land here; stepping over it one character keeps the loop
        // moving forward.
        if (pos == nameStart) {
            ++pos; // a stray quote, '<' or '='
            continue;
        }
        const QString name = text.mid(nameStart, pos - nameStart).toString().toLower();
        qsizetype look = pos;
        while (look < n && text[look].isSpace())
            ++look;
        // A bare name such as "async" is stored with an empty value.
        if (look >= n || text[look] != u'=') {
            setAttribute(attributes, name, QString());
            continue;
        }
        pos = look + 1;
        while (pos < n && text[pos].isSpace())
            ++pos;
        QStringView value;
        if (pos < n && (text[pos] == u'"' || text[pos] == u'\'')) {
            const QChar quote = text[pos];
            const qsizetype close = text.indexOf(quote, pos + 1);
            // An unclosed quote takes the rest of the text as the value, and pos reaches n, so the
            // tag ends with no '>'.
            const qsizetype end = close < 0 ? n : close;
            value = text.mid(pos + 1, end - pos - 1);
            pos = close < 0 ? n : close + 1;
        } else {
            const qsizetype start = pos;
            while (pos < n) {
                const QChar v = text[pos];
                if (v.isSpace() || v == u'"' || v == u'\'' || v == u'<' || v == u'>' || v == u'`')
                    break;
                ++pos;
            }
            value = text.mid(start, pos - start);
        }
        // Values have entities decoded; names are only lower-cased.
        setAttribute(attributes, name, decodeEntities(value));
    }
    // Running out of text returns n, which also ends the caller's scan.
    return n;
}

const QString* attribute(const TagAttributes& attributes, QStringView name)
{
    for (const auto& [n, v] : attributes)
        if (n == name)
            return &v;
    return nullptr;
}

// "icon" as a word of its own: not inside a longer run of letters, digits or underscores.
bool containsIconWord(const QString& rel)
{
    // "shortcut icon" and "apple-touch-icon" match, because '-' is not a word character; "iconic"
    // does not. "mask-icon" also matches here and is removed later.
    qsizetype at = 0;
    while ((at = rel.indexOf(QLatin1String("icon"), at)) >= 0) {
        const bool before = at == 0 || !isWordChar(rel[at - 1]);
        const bool after = at + 4 >= rel.size() || !isWordChar(rel[at + 4]);
        if (before && after)
            return true;
        ++at;
    }
    return false;
}

// The first number of the first "NxM" (any case) in a sizes value, else 0.
int iconSize(const QString& sizes)
{
    // "16x16 32x32" gives 16 and "any" gives 0. A run of more than nine digits is clamped to a
    // billion so toInt never sees a value out of range.
    const qsizetype n = sizes.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isDigit(sizes[i].unicode())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isDigit(sizes[i].unicode()))
            ++i;
        if (i + 1 < n && (sizes[i] == u'x' || sizes[i] == u'X') && isDigit(sizes[i + 1].unicode())) {
            const QStringView digits = QStringView(sizes).mid(start, i - start);
            return digits.size() > 9 ? 1'000'000'000 : digits.toInt();
        }
    }
    return 0;
}

struct IconCandidate {
    QString href;
    QString rel; // lower case
    int size = 0;
};

bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

} // namespace

// Decodes decimal and hex numeric references plus six named ones. A reference without ';' or with
// an unknown name is left as written. Scanning resumes after each replacement, so "&amp;lt;"
// becomes "&lt;", not "<".
QString decodeEntities(QStringView text)
{
    qsizetype amp = text.indexOf(u'&');
    // Fast path: text with no '&' is returned unchanged.
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    const qsizetype n = text.size();
    while (amp >= 0) {
        qsizetype end = -1; // position after the ';' of a recognised reference
        QString replacement;
        qsizetype i = amp + 1;
        if (i < n && text[i] == u'#') {
            ++i;
            const bool hex = i < n && (text[i] == u'x' || text[i] == u'X');
            if (hex)
                ++i;
            const qsizetype digitsStart = i;
            char32_t code = 0;
            // Once the value passes 0x10FFFF, accumulation stops so code cannot overflow. The
            // digits are still consumed, and the reference stays undecoded.
            bool tooLarge = false;
            while (i < n && (hex ? isHexDigit(text[i].unicode()) : isDigit(text[i].unicode()))) {
                const char16_t d = text[i].unicode();
                const int value = isDigit(d) ? d - u'0' : lowerAscii(d) - u'a' + 10;
                if (!tooLarge) {
                    code = code * (hex ? 16 : 10) + char32_t(value);
                    tooLarge = code > 0x10FFFF;
                }
                ++i;
            }
            if (i > digitsStart && i < n && text[i] == u';' && !tooLarge) {
                end = i + 1;
                // "&#x1F600;" gives 0x1F600, which needs two UTF-16 units, so it goes through
                // fromUcs4.
                if (code > 0xFFFF) {
                    const char32_t c = code;
                    replacement = QString::fromUcs4(&c, 1);
                } else {
                    replacement = QChar(char16_t(code));
                }
            }
        } else {
            while (i < n && (isAsciiLetter(text[i].unicode()) || isDigit(text[i].unicode())))
                ++i;
            // Needs at least one letter or digit and a ';'. The name is lower-cased, so "&AMP;"
            // decodes too.
            if (i > amp + 1 && i < n && text[i] == u';') {
                const QString name = text.mid(amp + 1, i - amp - 1).toString().toLower();
                if (name == QLatin1String("amp"))
                    replacement = QStringLiteral("&");
                else if (name == QLatin1String("lt"))
                    replacement = QStringLiteral("<");
                else if (name == QLatin1String("gt"))
                    replacement = QStringLiteral(">");
                else if (name == QLatin1String("quot"))
                    replacement = QStringLiteral("\"");
                else if (name == QLatin1String("apos"))
                    replacement = QStringLiteral("'");
                else if (name == QLatin1String("nbsp"))
                    replacement = QStringLiteral(" ");
                if (!replacement.isNull())
                    end = i + 1;
            }
        }
        // Unrecognised: the text stays in place for the next copy, and the search resumes after
        // this '&'.
        if (end < 0) {
            amp = text.indexOf(u'&', amp + 1);
            continue;
        }
        out.append(text.mid(copied, amp - copied));
        out.append(replacement);
        copied = end;
        amp = text.indexOf(u'&', end);
    }
    out.append(text.mid(copied));
    return out;
}

std::optional<QString> cleanText(const std::optional<QString>& text, int limit)
{
    // Collapses each whitespace run to one space and drops leading and trailing space. Gives
    // nullopt when nothing is left. A longer result is cut to limit - 1 characters plus an
    // ellipsis: with limit 10, "Hello wide world" becomes "Hello wid…".
    if (!text)
        return std::nullopt;
    QString collapsed;
    collapsed.reserve(text->size());
    bool inSpace = false;
    for (QChar c : *text) {
        if (c.isSpace()) {
            inSpace = true;
            continue;
        }
        // A space is added only before a following character and never at the start, so trailing
        // whitespace leaves nothing behind.
        if (inSpace && !collapsed.isEmpty())
            collapsed.append(u' ');
        inSpace = false;
        collapsed.append(c);
    }
    if (collapsed.isEmpty())
        return std::nullopt;
    if (collapsed.size() > limit) {
        QString cut = collapsed.left(limit - 1);
        while (!cut.isEmpty() && cut.back().isSpace())
            cut.chop(1);
        return cut + QStringLiteral("…");
    }
    return collapsed;
}

TagAttributes readTagAttributes(QStringView tag)
{
    TagAttributes attributes;
    // Skips an optional '<' and the tag name: "<meta name=x>" gives one attribute, name = "x".
    qsizetype pos = tag.startsWith(u'<') ? 1 : 0;
    while (pos < tag.size() && !endsTagName(tag, pos))
        ++pos;
    readAttributes(tag, pos, attributes);
    return attributes;
}

PageMetadata parsePageMetadata(QStringView html, const QUrl& pageUrl)
{
    // Stripping first keeps "<meta" written inside script code from being read as a tag.
    const QString text = stripScriptsAndStyles(html);
    const QStringView view(text);

    // Each later <base> with a resolvable href replaces the one before it.
    QUrl base = pageUrl;
    QHash<QString, QString> meta;
    std::vector<IconCandidate> icons;
    std::optional<QString> titleElement;

    TagAttributes attributes;
    qsizetype pos = 0;
    while ((pos = view.indexOf(u'<', pos)) >= 0) {
        // A comment is skipped whole; an unclosed comment ends the scan.
        if (startsWithAt(view, pos + 1, u"!--")) {
            const qsizetype end = view.indexOf(u"-->", pos + 4);
            if (end < 0)
                break;
            pos = end + 3;
            continue;
        }
        enum class Tag { Meta, Link, Base, Title, Other } tag = Tag::Other;
        qsizetype nameLength = 0;
        if (isStartTag(view, pos, u"meta"))
            tag = Tag::Meta, nameLength = 4;
        else if (isStartTag(view, pos, u"link"))
            tag = Tag::Link, nameLength = 4;
        else if (isStartTag(view, pos, u"base"))
            tag = Tag::Base, nameLength = 4;
        else if (!titleElement && isStartTag(view, pos, u"title"))
            tag = Tag::Title, nameLength = 5;
        if (tag == Tag::Other) {
            ++pos;
            continue;
        }

        attributes.clear();
        const qsizetype afterTag = readAttributes(view, pos + 1 + nameLength, attributes);
        pos = afterTag;
        switch (tag) {
        case Tag::Title: {
            // The title runs from after '>' to the first "</title". It is decoded here and cleaned
            // later, and pos stops at the closing tag, which then scans as Other.
            const qsizetype close = view.indexOf(u"</title", afterTag, Qt::CaseInsensitive);
            if (close < 0) {
                pos = view.size();
                break; // an unclosed title holds no text we can trust
            }
            titleElement = decodeEntities(view.mid(afterTag, close - afterTag));
            pos = close;
            break;
        }
        case Tag::Base: {
            const QString* href = attribute(attributes, u"href");
            if (href && !href->isEmpty())
                if (const auto resolved = resolveWebAddress(*href, pageUrl))
                    base = *resolved;
            break;
        }
        case Tag::Meta: {
            // Falls back only when an attribute is absent: an empty property attribute blocks name
            // and itemprop, and the tag is then skipped.
            const QString* keySource = attribute(attributes, u"property");
            if (!keySource)
                keySource = attribute(attributes, u"name");
            if (!keySource)
                keySource = attribute(attributes, u"itemprop");
            const QString* content = attribute(attributes, u"content");
            if (keySource && !keySource->isEmpty() && content) {
                const QString key = keySource->toLower();
                // The first value for a key is kept even when blank. pick skips blank values, so a
                // blank first value hides any later ones for that key.
                if (!meta.contains(key))
                    meta.insert(key, *content);
            }
            break;
        }
        case Tag::Link: {
            const QString* href = attribute(attributes, u"href");
            if (!href || href->isEmpty())
                break;
            const QString* relAttribute = attribute(attributes, u"rel");
            const QString rel = relAttribute ? relAttribute->toLower() : QString();
            // A link with no rel gives an empty string and is skipped.
            if (!containsIconWord(rel))
                break;
            const QString* sizes = attribute(attributes, u"sizes");
            icons.push_back({*href, rel, sizes ? iconSize(*sizes) : 0});
            break;
        }
        case Tag::Other:
            break;
        }
    }

    // Returns the first key in list order whose value is not blank.
    auto pick = [&meta](std::initializer_list<const char*> keys) -> std::optional<QString> {
        for (const char* key : keys) {
            const auto it = meta.constFind(QLatin1String(key));
            if (it != meta.constEnd() && !isBlank(*it))
                return *it;
        }
        return std::nullopt;
    };

    PageMetadata result;
    result.url = addressText(pageUrl);
    std::optional<QString> title = pick({"og:title", "twitter:title"});
    // og:title and twitter:title are preferred, and the <title> element is used only without them.
    result.title = cleanText(title ? title : titleElement, titleLimit);
    result.description =
        cleanText(pick({"og:description", "twitter:description", "description"}), descriptionLimit);
    result.siteName = cleanText(pick({"og:site_name", "application-name"}), siteNameLimit);
    if (const auto image =
            pick({"og:image:secure_url", "og:image", "og:image:url", "twitter:image", "twitter:image:src"})) {
        // The image is kept only when it resolves against the base to an address that passes
        // isWebAddress.
        const auto resolved = resolveWebAddress(*image, base);
        if (resolved && isWebAddress(*resolved))
            result.image = addressText(*resolved);
    }

    const bool video =
        meta.value(QStringLiteral("og:type")).startsWith(QLatin1String("video")) ||
        meta.contains(QStringLiteral("og:video")) || meta.contains(QStringLiteral("og:video:url")) ||
        meta.contains(QStringLiteral("og:video:secure_url")) ||
        meta.value(QStringLiteral("twitter:card")).compare(QLatin1String("player"), Qt::CaseInsensitive) == 0;
    result.kind = video ? QStringLiteral("video") : QStringLiteral("page");

    // Drops entries whose rel contains "mask-icon", which the word test above let through.
    std::erase_if(icons, [](const IconCandidate& c) { return c.rel.contains(QLatin1String("mask-icon")); });
    // Larger declared sizes come first, up to iconRankCap, beyond which sizes tie. Among ties, a
    // rel without "apple" goes before one with it. The stable sort keeps document order otherwise.
    std::stable_sort(icons.begin(), icons.end(), [](const IconCandidate& a, const IconCandidate& b) {
        const int rankA = std::min(a.size, iconRankCap);
        const int rankB = std::min(b.size, iconRankCap);
        if (rankA != rankB)
            return rankA > rankB;
        return !a.rel.contains(QLatin1String("apple")) && b.rel.contains(QLatin1String("apple"));
    });
    if (!icons.empty()) {
        // Only the top candidate is tried; if it does not resolve to a web address, the fallback
        // below applies.
        const auto resolved = resolveWebAddress(icons.front().href, base);
        if (resolved && isWebAddress(*resolved))
            result.favicon = addressText(*resolved);
    }
    if (!result.favicon) {
        // The fallback resolves against the page URL, not the <base>.
        const auto fallback = resolveWebAddress(QStringLiteral("/favicon.ico"), pageUrl);
        if (fallback && isWebAddress(*fallback))
            result.favicon = addressText(*fallback);
    }
    return result;
}

} // namespace pinora
