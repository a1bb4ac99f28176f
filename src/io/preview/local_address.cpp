#include "io/preview/local_address.h"

#include <QStringList>

#include <array>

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

namespace {

// Whether an IPv4 address (host order) lies in a range that is not the public internet:
// this network, private and shared (carrier-grade NAT) space, loopback, link-local, the IETF
// protocol and documentation blocks, benchmarking, the deprecated 6to4 relay, multicast,
// reserved space and broadcast.
bool isSpecialIpv4(quint32 a)
{
    struct Range {
        quint32 base;
        int bits;
    };
    static constexpr Range ranges[] = {
        {0x00000000, 8},  // 0.0.0.0/8 this network
        {0x0A000000, 8},  // 10.0.0.0/8 private
        {0x64400000, 10}, // 100.64.0.0/10 shared address space
        {0x7F000000, 8},  // 127.0.0.0/8 loopback
        {0xA9FE0000, 16}, // 169.254.0.0/16 link-local
        {0xAC100000, 12}, // 172.16.0.0/12 private
        {0xC0000000, 24}, // 192.0.0.0/24 IETF protocol assignments
        {0xC0000200, 24}, // 192.0.2.0/24 documentation
        {0xC0586300, 24}, // 192.88.99.0/24 6to4 relay anycast
        {0xC0A80000, 16}, // 192.168.0.0/16 private
        {0xC6120000, 15}, // 198.18.0.0/15 benchmarking
        {0xC6336400, 24}, // 198.51.100.0/24 documentation
        {0xCB007100, 24}, // 203.0.113.0/24 documentation
        {0xE0000000, 4},  // 224.0.0.0/4 multicast
        {0xF0000000, 4},  // 240.0.0.0/4 reserved, with 255.255.255.255 broadcast
    };
    for (const Range& r : ranges) {
        const quint32 mask = r.bits == 0 ? 0 : ~quint32(0) << (32 - r.bits);
        if ((a & mask) == r.base)
            return true;
    }
    return false;
}

quint32 ipv4At(const Q_IPV6ADDR& b, int at)
{
    return quint32(b[at]) << 24 | quint32(b[at + 1]) << 16 | quint32(b[at + 2]) << 8 | quint32(b[at + 3]);
}

using Prefix = std::array<quint8, 16>;

// Whether the first `bits` bits of an IPv6 address equal those of `prefix`.
bool hasPrefix(const Q_IPV6ADDR& b, const Prefix& prefix, int bits)
{
    for (int i = 0; bits > 0; ++i, bits -= 8) {
        const quint8 mask = bits >= 8 ? 0xFF : quint8(0xFF << (8 - bits));
        if ((b[i] & mask) != (prefix[i] & mask))
            return false;
    }
    return true;
}

bool isSpecialIpv6(const Q_IPV6ADDR& b)
{
    // Forms that carry an IPv4 address: judged by that address.
    if (hasPrefix(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 96)) // ::ffff:a.b.c.d mapped
        return isSpecialIpv4(ipv4At(b, 12));
    if (hasPrefix(b, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, 96)) // ::ffff:0:a.b.c.d translated
        return isSpecialIpv4(ipv4At(b, 12));
    if (hasPrefix(b, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0}, 96)) // 64:ff9b::/96 NAT64
        return isSpecialIpv4(ipv4At(b, 12));
    if (hasPrefix(b, {0x20, 0x02}, 16)) // 2002::/16 6to4
        return isSpecialIpv4(ipv4At(b, 2));

    struct Range {
        Prefix prefix;
        int bits;
    };
    static constexpr Range ranges[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 96}, // ::/96: unspecified, loopback, IPv4-compatible
        {{0x00, 0x64, 0xFF, 0x9B, 0x00, 0x01}, 48}, // 64:ff9b:1::/48 local-use NAT64
        {{0x01, 0x00, 0, 0, 0, 0, 0, 0}, 64},       // 100::/64 discard-only
        {{0x20, 0x01, 0x00}, 23},                   // 2001::/23 IETF protocol assignments (Teredo, ...)
        {{0x20, 0x01, 0x0D, 0xB8}, 32},             // 2001:db8::/32 documentation
        {{0x3F, 0xFF, 0x00}, 20},                   // 3fff::/20 documentation
        {{0x5F, 0x00}, 16},                         // 5f00::/16 segment routing
        {{0xFC}, 7},                                // fc00::/7 unique local
        {{0xFE, 0x80}, 10},                         // fe80::/10 link-local
        {{0xFE, 0xC0}, 10},                         // fec0::/10 site-local
        {{0xFF}, 8},                                // ff00::/8 multicast
    };
    for (const Range& r : ranges)
        if (hasPrefix(b, r.prefix, r.bits))
            return true;
    return false;
}

} // namespace

bool isLocalAddress(const QHostAddress& address)
{
    if (address.isNull())
        return true; // nothing to judge: never requested
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isSpecialIpv4(address.toIPv4Address());
    return isSpecialIpv6(address.toIPv6Address());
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
