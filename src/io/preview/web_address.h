#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {

// Resolves a reference found in a page or a header against a base address the way a
// browser does: surrounding spaces and control characters and any tab or line break inside
// are ignored. nullopt when it does not parse.
std::optional<QUrl> resolveWebAddress(const QString& reference, const QUrl& base);

bool isWebAddress(const QUrl& url); // http or https with a host

// The address as text, with "/" as the path of a bare web host.
QString addressText(const QUrl& url);

// What the user typed or pasted as a link, as a full web address: "https://" is put in front
// when no http or https scheme is given, and the host must have a dot or be "localhost".
// Nothing for empty text, text with any white space, or anything else that is not such an
// address.
std::optional<QString> normalizeWebAddress(const QString& text);

// The host of an address as a link shows it, without a leading "www."; the address itself
// when it does not parse.
QString displayHost(const QString& address);

// The address without its "http://" or "https://" (any case) and without one trailing "/".
QString displayAddress(const QString& address);

} // namespace pinora
