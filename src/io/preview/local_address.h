#pragma once

#include "io/preview/preview_errors.h"

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <expected>

namespace pinora {

// True for names and literal addresses of this machine or the private network: localhost,
// *.localhost, *.local, ::1, ::, fe80:/fc/fd IPv6 and the 10/8, 127/8, 0/8, 169.254/16,
// 172.16/12 and 192.168/16 IPv4 ranges. Square brackets and letter case are ignored.
bool isLocalAddress(const QString& host);

// Whether an address a name resolved to lies outside the public internet: loopback,
// unspecified, private, shared, link-local, site-local, unique local, multicast, broadcast,
// documentation and the other special-purpose ranges, including IPv6 forms that carry such
// an IPv4 address (mapped, NAT64, 6to4).
bool isLocalAddress(const QHostAddress& address);

// Checks an address before fetching it: "Missing url", "Invalid url", "Only http(s) links",
// "Local addresses are not fetched" (all 400), in that order. Gives the parsed address.
std::expected<QUrl, UnfurlError> validateFetchAddress(const QString& address);

} // namespace pinora
