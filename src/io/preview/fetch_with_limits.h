#pragma once

#include "host/http_service.h"
#include "io/preview/host_resolver.h"
#include "io/preview/http_request.h"
#include "io/preview/preview_errors.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pinora {

inline constexpr qint64 pageSizeCap = 2097152;
inline constexpr qint64 pictureSizeCap = 15728640;
inline constexpr std::chrono::milliseconds requestTimeLimit{12000};
inline constexpr int maxRedirectHops = 10;
inline constexpr int previewPictureSide = 1280;
inline constexpr int siteIconSide = 64;
inline const QString previewUserAgent =
    QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                   "Version/17.4 Safari/605.1.15");
inline const QString previewAcceptLanguage = QStringLiteral("en-US,en;q=0.8");
inline const QString pageAccept = QStringLiteral("text/html,application/xhtml+xml;q=0.9,*/*;q=0.5");
inline const QString pictureAccept = QStringLiteral("image/*,*/*;q=0.5");
// Asked for by name, so compressed bodies reach readBodyUpTo as sent and are inflated there,
// never past its limit.
inline const QString previewAcceptEncoding = QStringLiteral("gzip, deflate");

// How previews reach the network.
struct PreviewNetwork {
    HttpService* http = nullptr;
    HostResolver resolver; // empty: the system's resolver
    std::optional<QString> proxy;
    std::chrono::milliseconds timeLimit = requestTimeLimit; // whole request, body included
};

// A successful response whose time limit is still running: it keeps running until the
// body has been read, and a time-out then ends the body with "Request cancelled".
struct LimitedResponse {
    HttpResponse response;
    std::shared_ptr<void> deadline; // holds the timer; drop it with the response
};

using LimitedResult = std::expected<LimitedResponse, FetchFailure>;

// GET with the preview headers under the time limit. Redirects are followed here, hop by
// hop, so that every address on the way is checked: each must be a web address whose name
// is not local and whose resolved addresses are not local either. A status outside 2xx is
// refused with 502 "The site answered <status>". `url` must have passed
// validateFetchAddress.
void fetchWithLimits(const PreviewNetwork& network, const QUrl& url, const QString& accept,
                     std::function<void(LimitedResult)> done);

// Reads the body up to `limit` bytes and abandons the rest; the first min(total, limit)
// bytes. No body gives an empty result. Never holds more than the limit plus one chunk. A body
// sent with the Content-Encoding gzip or deflate is inflated as it comes, and inflating stops
// at the limit too.
void readBodyUpTo(std::shared_ptr<HttpBodyReader> body, qint64 limit,
                  std::function<void(std::expected<QByteArray, QString>)> done,
                  const QString& contentEncoding = {});

} // namespace pinora
