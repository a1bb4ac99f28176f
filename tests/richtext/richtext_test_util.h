/*
 * Provides a richtext test helper that checks output against the stored HTML form in one regex
 * pass over the tags, tracking open elements on a stack.
 */
#pragma once

#include "common/test_util.h"

#include <QRegularExpression>
#include <QString>

namespace pinora::test {

// True when html holds only the elements and attributes of the stored form and its tags
// balance. Titles must not hold headings, blockquotes or strike.
inline bool isStoredHtml(const QString& html, bool title)
{
    // Only lowercase tags match, so uppercase names fall outside and their brackets fail the
    // stray-bracket check.
    static const QRegularExpression tagRe(QStringLiteral("<(/?)([a-z0-9]+)([^>]*)>"));
    static const QRegularExpression olAttrs(QStringLiteral("^( start=\"-?[0-9]+\")?( type=\"[aAiI]\")?$"));
    const QStringList allowed =
        title ? QStringList{"p", "ul", "ol", "li", "br", "strong", "em", "u"}
              : QStringList{"p", "h1", "h2", "ul", "ol", "li", "blockquote", "br", "strong", "em", "u", "s"};
    QStringList open;
    qsizetype pos = 0;
    auto it = tagRe.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = html.mid(pos, m.capturedStart() - pos);
        if (between.contains(u'<') || between.contains(u'>'))
            return false;
        pos = m.capturedEnd();
        const QString name = m.captured(2);
        if (!allowed.contains(name))
            return false;
        if (m.captured(1).isEmpty()) {
            // Attributes are allowed only on ol: an optional integer start followed by an optional
            // type of a, A, i or I, in that order.
            if (!m.captured(3).isEmpty() && !(name == u"ol" && olAttrs.match(m.captured(3)).hasMatch()))
                return false;
            if (name != u"br")
                open.append(name);
        } else {
            // A closing tag must match the innermost open element. br is never pushed, so a
            // closing br fails.
            if (open.isEmpty() || open.takeLast() != name || !m.captured(3).isEmpty())
                return false;
        }
    }
    const QString tail = html.mid(pos);
    return open.isEmpty() && !tail.contains(u'<') && !tail.contains(u'>');
}

} // namespace pinora::test
