/*
 * Produces the plain text search matches for each card kind. Notes and titles strip their HTML
 * with htmlSearchText. To-dos join their trimmed, non-empty item texts. Links join the shown
 * preview's title, description and site name with the URL. Files give their name. Joined parts are
 * separated by kJoiner, a middle dot between spaces.
 */
#include "search/card_text.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace pinora {

namespace {

const QString kJoiner = QStringLiteral(" \u00b7 ");

// No entity text is a prefix of another, so the order of the table does not change which entry
// matches.
struct Entity {
    QStringView text;
    QChar decoded;
};
constexpr std::array<Entity, 6> kEntities{{
    {u"&amp;", u'&'},
    {u"&lt;", u'<'},
    {u"&gt;", u'>'},
    {u"&quot;", u'"'},
    {u"&#39;", u'\''},
    {u"&nbsp;", u' '},
}};

} // namespace

bool isSearchedKind(NodeType type)
{
    switch (type) {
    case NodeType::text:
    case NodeType::title:
    case NodeType::todo:
    case NodeType::url:
    case NodeType::file:
        return true;
    default:
        return false;
    }
}

QString htmlSearchText(QStringView html)
{
    // Written straight into a buffer of the input's length: the text only ever gets shorter.
    QString out(html.size(), Qt::Uninitialized);
    QChar* d = out.data();
    qsizetype n = 0;
    bool pendingSpace = false;
    // White space only sets a flag. One space is written before the next visible character, and
    // only once something has been written, so leading and trailing white space never appear.
    // Example: "<p>a</p> <p>b</p>" gives "a b".
    auto put = [&](QChar c) {
        if (c.isSpace()) {
            pendingSpace = true;
            return;
        }
        if (pendingSpace && n > 0)
            d[n++] = u' ';
        pendingSpace = false;
        d[n++] = c;
    };
    // Where the next ">" is; -1 once there is none left, so a stray "<" is plain text.
    qsizetype close = html.indexOf(u'>');
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html[i];
        if (c == u'<' && close >= 0) {
            // A "<" past the remembered ">" searches again from here. If none remains, close
            // becomes -1 and every later "<" is kept as text. Example: "a<b" stays "a<b".
            if (close < i)
                close = html.indexOf(u'>', i);
            if (close >= 0) {
                pendingSpace = true;
                i = close + 1;
                continue;
            }
        }
        // An unknown entity such as "&copy;" is copied character by character. "&nbsp;" becomes a
        // space and then collapses like any other white space.
        if (c == u'&') {
            const QStringView rest = html.mid(i);
            auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                       [&](const Entity& e) { return rest.startsWith(e.text); });
            if (entity != kEntities.end()) {
                put(entity->decoded);
                i += entity->text.size();
                continue;
            }
        }
        put(c);
        ++i;
    }
    out.truncate(n);
    // Reallocates only when the text shrank below seven eighths of the input. Example: 80
    // characters in, 69 out, so 69 < 70 and it squeezes.
    if (n < html.size() - html.size() / 8)
        out.squeeze();
    return out;
}

// A card whose data is not of the expected type gives empty text.
QString searchTextOf(const Node& node)
{
    switch (node.type) {
    case NodeType::text:
        if (const auto* d = node.dataAs<TextData>())
            return htmlSearchText(d->html);
        break;
    case NodeType::title:
        if (const auto* d = node.dataAs<TitleData>())
            return htmlSearchText(d->html);
        break;
    case NodeType::todo:
        if (const auto* d = node.dataAs<TodoData>()) {
            QStringList texts;
            for (const TodoItem& item : d->items)
                if (QString t = item.text.trimmed(); !t.isEmpty())
                    texts << t;
            return texts.join(kJoiner);
        }
        break;
    case NodeType::url:
        if (const auto* d = node.dataAs<UrlData>()) {
            QStringList parts;
            // Optional preview fields that are missing or empty are skipped. Example: a title "X"
            // with URL "u" gives "X · u".
            if (const LinkPreview* preview = d->shownPreview()) {
                for (const auto* field : {&preview->title, &preview->description, &preview->siteName})
                    if (*field && !(*field)->isEmpty())
                        parts << **field;
            }
            if (!d->url.isEmpty())
                parts << d->url;
            return parts.join(kJoiner);
        }
        break;
    case NodeType::file:
        if (const auto* d = node.dataAs<FileData>())
            return d->name;
        break;
    default:
        break;
    }
    return {};
}

} // namespace pinora
