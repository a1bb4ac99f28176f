#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <expected>
#include <functional>

namespace pinora {

using ResolvedAddresses = std::expected<QList<QHostAddress>, QString>;

// Looks up the addresses a host name stands for and answers later from the event loop.
// Replaceable, so tests can give public-looking names to a server on this machine.
using HostResolver = std::function<void(const QString& host, std::function<void(ResolvedAddresses)> done)>;

// The system's resolver (a literal address resolves to itself).
HostResolver systemResolver();

} // namespace pinora
