#include "richtext/html_nesting_guard.h"

#include <gumbo.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pinora {

namespace {

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

enum Category : unsigned {
    CatParagraph = 1,       // p
    CatListItem = 2,        // li
    CatDefinition = 4,      // dd, dt
    CatScope = 8,           // elements that bound the search for an open p or li
    CatList = 16,           // ul, ol
    CatDefinitionList = 32, // dl
    CatHeading = 64,
    CatFormatting = 128,
};

enum class Handling { Normal, DropWithContent, DropToEnd, DropTag, Void };

struct TagInfo {
    Handling handling = Handling::Normal;
    unsigned categories = 0;
    bool closesParagraph = false;
};

TagInfo classify(GumboTag tag)
{
    TagInfo info;
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS:
        info.handling = Handling::DropWithContent;
        break;
    case GUMBO_TAG_PLAINTEXT:
        info.handling = Handling::DropToEnd;
        break;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_MENUITEM:
        info.handling = Handling::DropTag;
        break;
    case GUMBO_TAG_BR:
        info.handling = Handling::Void;
        break;
    case GUMBO_TAG_HR:
        info.handling = Handling::Void;
        info.closesParagraph = true;
        break;
    default:
        break;
    }
    switch (tag) {
    case GUMBO_TAG_P:
        info.categories |= CatParagraph;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_LI:
        info.categories |= CatListItem;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
        info.categories |= CatDefinition;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
        info.categories |= CatList;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_DL:
        info.categories |= CatDefinitionList;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
        info.categories |= CatHeading;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_TABLE:
        info.categories |= CatScope;
        info.closesParagraph = true;
        break;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_BUTTON:
        info.categories |= CatScope;
        break;
    case GUMBO_TAG_A:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
        info.categories |= CatFormatting;
        break;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_FORM:
        info.closesParagraph = true;
        break;
    default:
        break;
    }
    return info;
}

struct Attribute {
    std::string_view name;
    std::string_view value;
};

class Guard {
public:
    explicit Guard(QByteArrayView in) : m_in(in.data(), size_t(in.size())) { m_out.reserve(in.size() + 16); }

    QByteArray run()
    {
        const size_t n = m_in.size();
        size_t i = 0;
        size_t textStart = 0;
        while (i < n) {
            const size_t lt = m_in.find('<', i);
            if (lt == std::string_view::npos)
                break;
            m_out.append(m_in.data() + textStart, qsizetype(lt - textStart));
            i = lt;
            const size_t next = handleMarkup(i);
            if (next == std::string_view::npos)
                return m_out; // a tag cut off by the end of the input is dropped, as the parser does
            i = next;
            textStart = i;
        }
        m_out.append(m_in.data() + textStart, qsizetype(n - textStart));
        return m_out;
    }

private:
    struct Entry {
        std::vector<int>* sameName;
        unsigned categories;
        bool ghost;
        std::string name;
    };

    // Handles the '<' at position i; returns the position after what it consumed, npos to stop.
    size_t handleMarkup(size_t i)
    {
        const size_t n = m_in.size();
        if (i + 1 >= n) {
            m_out.append("&lt;");
            return n;
        }
        const char c = m_in[i + 1];
        if (c == '!') {
            if (m_in.substr(i + 2, 2) == "--") {
                // A comment may close at once ("<!-->", "<!--->"), so the search starts inside
                // the opening.
                // Search "--!>" only up to the first "-->": each byte is looked at a bounded
                // number of times however many comments there are.
                const size_t a = m_in.find("-->", i + 2);
                const size_t limit = a == std::string_view::npos ? n : a + 3;
                const size_t b = m_in.substr(0, limit).find("--!>", i + 2);
                return b == std::string_view::npos ? limit : std::min(limit, b + 4);
            }
            return skipPast('>', i + 2);
        }
        if (c == '?')
            return skipPast('>', i + 2);
        if (c == '/') {
            if (i + 2 >= n) {
                m_out.append("&lt;/");
                return n;
            }
            if (m_in[i + 2] == '>')
                return i + 3;
            if (!isAsciiAlpha(m_in[i + 2]))
                return skipPast('>', i + 2);
            return endTag(i + 2);
        }
        if (isAsciiAlpha(c))
            return startTag(i + 1);
        m_out.append("&lt;");
        return i + 1;
    }

    size_t skipPast(char c, size_t from) const
    {
        const size_t p = m_in.find(c, from);
        return p == std::string_view::npos ? m_in.size() : p + 1;
    }

    size_t readName(size_t i, std::string& name) const
    {
        const size_t n = m_in.size();
        name.clear();
        while (i < n && !isHtmlSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>')
            name.push_back(asciiLower(m_in[i++]));
        return i;
    }

    // Reads attributes up to and including the closing '>' the way the HTML tokenizer does
    // (quoted values may hold '>'); returns npos when the input ends inside the tag.
    size_t readAttributes(size_t i, std::vector<Attribute>* kept)
    {
        const size_t n = m_in.size();
        for (;;) {
            while (i < n && isHtmlSpace(m_in[i]))
                ++i;
            if (i >= n)
                return std::string_view::npos;
            if (m_in[i] == '>')
                return i + 1;
            if (m_in[i] == '/') {
                ++i;
                continue;
            }
            const size_t nameStart = i++;
            while (i < n && !isHtmlSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>' && m_in[i] != '=')
                ++i;
            const std::string_view name = m_in.substr(nameStart, i - nameStart);
            while (i < n && isHtmlSpace(m_in[i]))
                ++i;
            std::string_view value;
            if (i < n && m_in[i] == '=') {
                ++i;
                while (i < n && isHtmlSpace(m_in[i]))
                    ++i;
                if (i >= n)
                    return std::string_view::npos;
                if (m_in[i] == '"' || m_in[i] == '\'') {
                    const size_t close = m_in.find(m_in[i], i + 1);
                    if (close == std::string_view::npos)
                        return std::string_view::npos;
                    value = m_in.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else if (m_in[i] != '>') {
                    const size_t valueStart = i;
                    while (i < n && !isHtmlSpace(m_in[i]) && m_in[i] != '>')
                        ++i;
                    value = m_in.substr(valueStart, i - valueStart);
                }
            }
            if (kept && isKeptAttribute(name)) {
                bool seen = false;
                for (const auto& a : *kept)
                    seen = seen || equalsLower(a.name, name);
                if (!seen)
                    kept->push_back({name, value});
            }
        }
    }

    static bool equalsLower(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (asciiLower(a[k]) != asciiLower(b[k]))
                return false;
        return true;
    }

    static bool isKeptAttribute(std::string_view name)
    {
        return equalsLower(name, "style") || equalsLower(name, "start") || equalsLower(name, "type");
    }

    size_t startTag(size_t i)
    {
        std::string name;
        i = readName(i, name);
        std::vector<Attribute> attrs;
        const size_t after = readAttributes(i, &attrs);
        if (after == std::string_view::npos)
            return after;
        const GumboTag tag = gumbo_tagn_enum(name.data(), unsigned(name.size()));
        const TagInfo info = classify(tag);
        switch (info.handling) {
        case Handling::DropWithContent:
            return skipElementContent(after, name);
        case Handling::DropToEnd:
            return m_in.size();
        case Handling::DropTag:
            return after;
        default:
            break;
        }
        if (info.closesParagraph)
            closeIfOpenInScope(m_paragraphs, m_scopes);
        if (info.categories & CatListItem)
            closeIfOpenInScope(m_listItems, m_listScopes);
        if (info.categories & CatDefinition)
            closeIfOpenInScope(m_definitions, m_definitionScopes);
        if ((info.categories & CatHeading) && !m_stack.empty() && !m_stack.back().ghost &&
            (m_stack.back().categories & CatHeading))
            popTo(int(m_stack.size()) - 1);
        if (info.handling == Handling::Void) {
            m_out.append('<');
            m_out.append(name.data(), qsizetype(name.size()));
            m_out.append('>');
            return after;
        }
        const bool formatting = info.categories & CatFormatting;
        const bool ghost =
            m_open >= kMaxOpenElements || (formatting && m_openFormatting >= kMaxOpenFormatting);
        if (!ghost) {
            m_out.append('<');
            m_out.append(name.data(), qsizetype(name.size()));
            for (const auto& a : attrs) {
                m_out.append(' ');
                for (char ch : a.name)
                    m_out.append(asciiLower(ch));
                m_out.append("=\"");
                for (char ch : a.value) {
                    if (ch == '"')
                        m_out.append("&quot;");
                    else
                        m_out.append(ch);
                }
                m_out.append('"');
            }
            m_out.append('>');
        }
        push(std::move(name), ghost ? 0u : info.categories, ghost);
        return after;
    }

    size_t endTag(size_t i)
    {
        std::string name;
        i = readName(i, name);
        const size_t after = readAttributes(i, nullptr);
        if (after == std::string_view::npos)
            return after;
        const GumboTag tag = gumbo_tagn_enum(name.data(), unsigned(name.size()));
        if (tag == GUMBO_TAG_BR) {
            m_out.append("<br>"); // the parser reads a stray </br> as a line break
            return after;
        }
        auto it = m_byName.find(name);
        if (it != m_byName.end() && !it->second.empty())
            popTo(it->second.back());
        return after;
    }

    // Skips the content of a dropped element up to its end tag; nested elements of the same
    // name are not counted, which is how the parser ends raw text too.
    size_t skipElementContent(size_t from, const std::string& name)
    {
        const size_t n = m_in.size();
        size_t i = from;
        while (true) {
            const size_t p = m_in.find("</", i);
            if (p == std::string_view::npos)
                return n;
            size_t k = p + 2;
            size_t m = 0;
            while (m < name.size() && k < n && asciiLower(m_in[k]) == name[m]) {
                ++k;
                ++m;
            }
            if (m == name.size() && (k >= n || isHtmlSpace(m_in[k]) || m_in[k] == '/' || m_in[k] == '>')) {
                const size_t after = readAttributes(k, nullptr);
                return after == std::string_view::npos ? n : after;
            }
            i = p + 2;
        }
    }

    void push(std::string name, unsigned categories, bool ghost)
    {
        const int index = int(m_stack.size());
        std::vector<int>* same = &m_byName[name];
        same->push_back(index);
        if (categories & CatParagraph)
            m_paragraphs.push_back(index);
        if (categories & CatListItem)
            m_listItems.push_back(index);
        if (categories & CatDefinition)
            m_definitions.push_back(index);
        if (categories & (CatScope))
            m_scopes.push_back(index);
        if (categories & (CatScope | CatList))
            m_listScopes.push_back(index);
        if (categories & (CatScope | CatDefinitionList))
            m_definitionScopes.push_back(index);
        if (!ghost) {
            ++m_open;
            if (categories & CatFormatting)
                ++m_openFormatting;
        }
        m_stack.push_back({same, categories, ghost, std::move(name)});
    }

    void popTo(int index)
    {
        while (int(m_stack.size()) > index) {
            Entry& e = m_stack.back();
            const int top = int(m_stack.size()) - 1;
            if (!e.ghost) {
                m_out.append("</");
                m_out.append(e.name.data(), qsizetype(e.name.size()));
                m_out.append('>');
                --m_open;
                if (e.categories & CatFormatting)
                    --m_openFormatting;
            }
            e.sameName->pop_back();
            for (auto* v :
                 {&m_paragraphs, &m_listItems, &m_definitions, &m_scopes, &m_listScopes, &m_definitionScopes})
                if (!v->empty() && v->back() == top)
                    v->pop_back();
            m_stack.pop_back();
        }
    }

    void closeIfOpenInScope(const std::vector<int>& open, const std::vector<int>& scopes)
    {
        if (open.empty())
            return;
        const int candidate = open.back();
        if (scopes.empty() || scopes.back() < candidate)
            popTo(candidate);
    }

    std::string_view m_in;
    QByteArray m_out;
    std::vector<Entry> m_stack;
    std::unordered_map<std::string, std::vector<int>> m_byName;
    std::vector<int> m_paragraphs, m_listItems, m_definitions, m_scopes, m_listScopes, m_definitionScopes;
    int m_open = 0;
    int m_openFormatting = 0;
};

} // namespace

QByteArray guardHtmlNesting(QByteArrayView html)
{
    return Guard(html).run();
}

} // namespace pinora
