#pragma once

#include "io/preview/fetch_with_limits.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

// Loading the pictures an import needs: at most six at a time, with progress.
namespace pinora {

class AssetStore;

struct LoadedImage {
    QString assetId;
    double naturalWidth = 0;
    double naturalHeight = 0;
};

// One load: gives the stored picture, nothing when there is none, or an error (logged by
// loadAll under `warning`).
using LoadOutcome = std::expected<std::optional<LoadedImage>, QString>;
using AssetLoader = std::function<void(const QString& key, std::function<void(LoadOutcome)> done)>;
using ImportProgress = std::function<void(int done, int total)>;
// Key to stored picture; a key whose load failed maps to nothing.
using LoadedImages = QHash<QString, std::optional<LoadedImage>>;

inline constexpr int kImportLoadsAtOnce = 6;

// Stops the loads of one loadAll: no further load starts, and done runs at once with the loads
// finished so far; loads still under way end unheard. Call it on the thread of the loads.
using StopLoads = std::function<void()>;

// Loads every key once (duplicates are loaded once), at most six at a time, reporting
// (0, total) first and (done, total) after each load. A load that reports an error logs
// `warning` with the key (its first `keyChars` characters when keyChars > 0) and the error.
// done runs once all loads finished, on the thread that completes the last one.
StopLoads loadAll(const QStringList& keys, AssetLoader loader, ImportProgress progress,
                  const QString& warning, int keyChars, std::function<void(LoadedImages)> done);

int failedCount(const LoadedImages& images);

// A `data:` address decoded (RFC 2397): the media type ("text/plain" when none is given)
// and the bytes. Refused with a reason when it is malformed or would decode to more than
// maxBytes.
struct DataAddress {
    QString mediaType;
    QByteArray bytes;
};
std::expected<DataAddress, QString> decodeDataAddress(const QString& address, qint64 maxBytes);

// Fetches the address through the preview picture fetch and stores it scaled to largestSide.
void fetchPicture(const PreviewNetwork& network, AssetStore& assets, const QString& address, int largestSide,
                  std::function<void(LoadOutcome)> done);

// Stores picture bytes scaled to largestSide, in the thread pool.
void storePicture(AssetStore& assets, QByteArray bytes, const QString& type, int largestSide,
                  std::function<void(LoadOutcome)> done);

} // namespace pinora
