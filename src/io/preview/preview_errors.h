#pragma once

#include <QString>

#include <variant>

namespace pinora {

// A refusal: the address has no preview (bad or local address, error status, wrong type,
// oversized picture). `status` is the HTTP-like number that goes with the message.
struct UnfurlError {
    int status = 0;
    QString message;
    bool operator==(const UnfurlError&) const = default;
};

// Nothing could be learnt yet (transport failure, cancellation, time-out); worth retrying.
struct PreviewFetchError {
    QString message;
    bool operator==(const PreviewFetchError&) const = default;
};

// How a page or picture fetch goes wrong: refused, or a transport failure with the
// client's own message (possibly empty).
struct TransportError {
    QString message;
    bool operator==(const TransportError&) const = default;
};
using FetchFailure = std::variant<UnfurlError, TransportError>;

inline UnfurlError localAddressRefusal()
{
    return {400, QStringLiteral("Local addresses are not fetched")};
}

} // namespace pinora
