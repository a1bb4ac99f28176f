#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pinora {

class HttpService;

// What the front end reads of the release manifest. The updater's own fields (per-platform
// downloads and signatures) are ignored here.
struct ReleaseManifest {
    QString version;
    std::optional<QString> minimumVersion;
    std::optional<QString> message;
    std::optional<QString> notes;
};

inline constexpr int manifestConnectTimeoutMs = 15000;
// A manifest is a few hundred bytes; anything past this is not one.
inline constexpr qint64 manifestSizeCap = 1024 * 1024;

// The manifest in `body`, or nullopt when it is not a JSON object with a non-blank `version`.
// Optional texts are trimmed; blank or non-text values count as absent.
std::optional<ReleaseManifest> parseReleaseManifest(const QByteArray& body);

// The address actually requested: `url` with `t` set to nowMs so no cache answers.
QString manifestRequestUrl(const QString& url, qint64 nowMs);

// Fetches and reads the manifest at `url` without caching, with a 15 s connect time-out.
// Gives nullopt for an error status (silently) and for any other failure (logged as
// "[pinora] could not read the release manifest").
void readReleaseManifest(HttpService& http, const QString& url,
                         std::function<void(std::optional<ReleaseManifest>)> done);

} // namespace pinora
