#include "io/export/safe_names.h"

#include <QStringList>

namespace pinora {

namespace {

bool forbidden(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"<>:\"/\\|?*").contains(c);
}

bool deviceName(const QString& name)
{
    static const QSet<QString> devices = [] {
        QSet<QString> s{QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"),
                        QStringLiteral("nul")};
        for (int i = 1; i <= 9; ++i) {
            s.insert(QStringLiteral("com%1").arg(i));
            s.insert(QStringLiteral("lpt%1").arg(i));
        }
        return s;
    }();
    // Windows takes "con.txt" and "con .md" for the device too.
    return devices.contains(name.section(u'.', 0, 0).trimmed().toLower());
}

// Cuts to at most maxBytes of UTF-8 without splitting a surrogate pair.
QString cutToBytes(const QString& s, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const char32_t c = s.at(i).isHighSurrogate() && i + 1 < s.size()
                               ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1))
                               : s.at(i).unicode();
        const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += c >= 0x10000 ? 2 : 1;
    }
    return s.left(i);
}

QString trimEnds(QString s)
{
    qsizetype start = 0;
    while (start < s.size() && (s[start] == u'.' || s[start].isSpace() || s[start] == u'-'))
        ++start;
    qsizetype end = s.size();
    while (end > start && (s[end - 1] == u'.' || s[end - 1].isSpace()))
        --end;
    return s.mid(start, end - start);
}

} // namespace

QString safeFileName(const QString& name, const QString& fallback)
{
    // Tabs and line breaks are spaces; other control characters are forbidden.
    QString s = name.normalized(QString::NormalizationForm_C).simplified();
    for (QChar& c : s)
        if (forbidden(c))
            c = u'-';
    s = trimEnds(s);
    s = trimEnds(cutToBytes(s, kMaxFileNameBytes));
    if (s.isEmpty() || s.count(u'-') == s.size())
        s = fallback;
    if (deviceName(s))
        s.insert(s.indexOf(u'.') < 0 ? s.size() : s.indexOf(u'.'), u'_');
    return s;
}

QString FolderNames::key(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

void FolderNames::reserve(const QString& name)
{
    m_taken.insert(key(name));
}

QString FolderNames::claim(const QString& stem, const QString& extension)
{
    QString name = stem + extension;
    for (int n = 2; m_taken.contains(key(name)); ++n)
        name = stem + QStringLiteral(" (%1)").arg(n) + extension;
    m_taken.insert(key(name));
    return name;
}

} // namespace pinora
