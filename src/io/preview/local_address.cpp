#include "io/preview/local_address.h"

#include <QStringList>

namespace pinora {

namespace {

// Four dot-separated decimal numbers; nullopt otherwise.
std::optional<std::array<int, 4>> dottedIpv4(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty())
            return std::nullopt;
        qlonglong n = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            n = std::min<qlonglong>(n * 10 + (c.unicode() - '0'), 1 << 30); // large is large enough
        }
        numbers[i] = int(n);
    }
    return numbers;
}

} // namespace

bool isLocalAddress(const QString& hostText)
{
    QString host = hostText.toLower();
    if (host.startsWith(QLatin1Char('[')))
        host.remove(0, 1);
    if (host.endsWith(QLatin1Char(']')))
        host.chop(1);

    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        host.endsWith(QLatin1String(".local")))
        return true;
    if (host == QLatin1String("::1") || host == QLatin1String("::"))
        return true;
    if (host.contains(QLatin1Char(':')))
        return host.startsWith(QLatin1String("fe80:")) || host.startsWith(QLatin1String("fc")) ||
               host.startsWith(QLatin1String("fd"));
    if (const auto n = dottedIpv4(host)) {
        const int a = (*n)[0];
        const int b = (*n)[1];
        return a == 10 || a == 127 || a == 0 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
               (a == 192 && b == 168);
    }
    return false;
}

bool isLocalAddress(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return isLocalAddress(QHostAddress(v4).toString());
    // Qt writes IPv6 in its compressed lower-case form, the form the name rules expect.
    return isLocalAddress(address.toString());
}

std::expected<QUrl, UnfurlError> validateFetchAddress(const QString& address)
{
    if (address.isEmpty())
        return std::unexpected(UnfurlError{400, QStringLiteral("Missing url")});
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || url.scheme().isEmpty())
        return std::unexpected(UnfurlError{400, QStringLiteral("Invalid url")});
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A web address always names a host; one without it does not parse.
    if (web && url.host().isEmpty())
        return std::unexpected(UnfurlError{400, QStringLiteral("Invalid url")});
    if (!web)
        return std::unexpected(UnfurlError{400, QStringLiteral("Only http(s) links")});
    if (isLocalAddress(url.host()))
        return std::unexpected(localAddressRefusal());
    return url;
}

} // namespace pinora
