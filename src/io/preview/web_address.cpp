/*
 * Converts link text found in pages or typed by users into web addresses, and turns addresses back
 * into short display text. resolveWebAddress resolves page references leniently against a base.
 * normalizeWebAddress checks user input strictly and formats it with addressText. displayHost and
 * displayAddress shorten stored text for showing.
 */
#include "io/preview/web_address.h"

#include <algorithm>

namespace pinora {

std::optional<QUrl> resolveWebAddress(const QString& reference, const QUrl& base)
{
    qsizetype begin = 0;
    qsizetype end = reference.size();
    // Trims every code point up to 0x20 (space and C0 controls), so "\x01 /a " gives "/a".
    while (begin < end && reference[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && reference[end - 1].unicode() <= 0x20)
        --end;
    QString text = reference.mid(begin, end - begin);
    // These are removed inside the text too, after trimming, so "/pa\nth" becomes "/path".
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));

    const QUrl ref(text, QUrl::TolerantMode); // as lenient as a browser with what pages write
    if (!ref.isValid())
        return std::nullopt;
    const QUrl resolved = ref.isRelative() ? base.resolved(ref) : ref;
    if (!resolved.isValid() || resolved.isRelative())
        return std::nullopt;
    const QString scheme = resolved.scheme().toLower();
    // Other absolute schemes, such as mailto:, are returned without a host check.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && resolved.host().isEmpty())
        return std::nullopt;
    return resolved;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString addressText(const QUrl& url)
{
    QUrl copy = url;
    if (isWebAddress(copy) && copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    return copy.toString(QUrl::FullyEncoded);
}

std::optional<QString> normalizeWebAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Any white space, even inside the text, refuses it rather than being stripped.
    if (trimmed.isEmpty() ||
        std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    const bool schemed = trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QUrl url(schemed ? trimmed : QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !isWebAddress(url))
        return std::nullopt;
    const QString host = url.host();
    // So "intranet" is refused while "localhost" is kept.
    if (!host.contains(QLatin1Char('.')) && host != QLatin1String("localhost"))
        return std::nullopt;
    return addressText(url);
}

QString displayHost(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    QString host = url.isValid() ? url.host(QUrl::FullyEncoded) : QString();
    if (host.isEmpty())
        return address;
    // QUrl gives an IPv6 host without brackets, so they are put back, as in "[::1]".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

QString displayAddress(const QString& address)
{
    QString text = address;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            text.remove(0, scheme.size());
            break;
        }
    }
    // Only one slash goes, so "a.org/b//" gives "a.org/b/".
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace pinora
