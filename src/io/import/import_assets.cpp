#include "io/import/import_assets.h"

#include "io/preview/preview_picture.h"
#include "persistence/import_operations.h"
#include "support/log.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>

namespace pinora {

namespace {

// The loads of one import. Loads may finish inside the loader call itself (a refused address),
// so starting the next ones is a loop guarded against re-entry rather than a recursion.
struct LoadRun {
    QStringList keys;
    AssetLoader loader;
    ImportProgress progress;
    QString warning;
    int keyChars = 0;
    std::function<void(LoadedImages)> done;
    LoadedImages results;
    int next = 0;
    int running = 0;
    int finished = 0;
    bool pumping = false;
    bool stopped = false;

    void pump(const std::shared_ptr<LoadRun>& self)
    {
        if (pumping)
            return;
        pumping = true;
        while (!stopped && running < kImportLoadsAtOnce && next < keys.size()) {
            const QString key = keys[next++];
            ++running;
            loader(key, [self, key](LoadOutcome outcome) { self->finish(self, key, std::move(outcome)); });
        }
        pumping = false;
        if (finished == keys.size() && done)
            std::exchange(done, {})(std::move(results));
    }

    void finish(const std::shared_ptr<LoadRun>& self, const QString& key, LoadOutcome outcome)
    {
        if (stopped)
            return;
        if (!outcome) {
            log::warning(warning,
                         (keyChars > 0 ? key.left(keyChars) : key) + QStringLiteral(": ") + outcome.error());
            results.insert(key, std::nullopt);
        } else {
            results.insert(key, *outcome);
        }
        --running;
        ++finished;
        if (progress)
            progress(finished, int(keys.size()));
        pump(self);
    }

    void stop()
    {
        stopped = true;
        if (done)
            std::exchange(done, {})(std::move(results));
    }
};

} // namespace

StopLoads loadAll(const QStringList& keys, AssetLoader loader, ImportProgress progress,
                  const QString& warning, int keyChars, std::function<void(LoadedImages)> done)
{
    auto run = std::make_shared<LoadRun>();
    run->keys = keys;
    run->keys.removeDuplicates();
    run->loader = std::move(loader);
    run->progress = std::move(progress);
    run->warning = warning;
    run->keyChars = keyChars;
    run->done = std::move(done);
    if (run->progress)
        run->progress(0, int(run->keys.size()));
    run->pump(run);
    return [weak = std::weak_ptr<LoadRun>(run)] {
        if (const auto run = weak.lock())
            run->stop();
    };
}

int failedCount(const LoadedImages& images)
{
    int n = 0;
    for (const auto& image : images)
        if (!image)
            ++n;
    return n;
}

std::expected<DataAddress, QString> decodeDataAddress(const QString& address, qint64 maxBytes)
{
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::unexpected(QStringLiteral("Not a data address"));
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::unexpected(QStringLiteral("Malformed data address"));
    QStringList header = address.mid(5, comma - 5).split(QLatin1Char(';'));
    bool base64 = false;
    if (header.size() > 1 &&
        header.last().trimmed().compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0) {
        base64 = true;
        header.removeLast();
    }
    QString type = header.first().trimmed().toLower();
    if (type.isEmpty())
        type = QStringLiteral("text/plain");
    const QStringView data = QStringView(address).mid(comma + 1);
    // No encoding takes more than four characters per byte (percent-escaped base64 is the
    // widest): anything longer cannot fit, and is refused before decoding anything.
    if (qint64(data.size()) > maxBytes * 4)
        return std::unexpected(QStringLiteral("Picture too large"));
    QByteArray bytes = QByteArray::fromPercentEncoding(data.toLatin1());
    if (base64) {
        bytes.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
        auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::unexpected(QStringLiteral("Malformed data address"));
        bytes = std::move(decoded.decoded);
    }
    if (bytes.size() > maxBytes)
        return std::unexpected(QStringLiteral("Picture too large"));
    return DataAddress{type, std::move(bytes)};
}

void fetchPicture(const PreviewNetwork& network, AssetStore& assets, const QString& address, int largestSide,
                  std::function<void(LoadOutcome)> done)
{
    fetchPreviewPicture(
        network, assets, address, largestSide,
        [done = std::move(done)](std::optional<StoredPicture> picture) {
            if (!picture) {
                done(std::optional<LoadedImage>());
                return;
            }
            done(LoadedImage{picture->assetId, double(picture->width), double(picture->height)});
        });
}

void storePicture(AssetStore& assets, QByteArray bytes, const QString& type, int largestSide,
                  std::function<void(LoadOutcome)> done)
{
    storeImage(assets, std::move(bytes), type, largestSide)
        .then(QCoreApplication::instance(), [done = std::move(done)](
                                                std::expected<ImageImportResult, QString> stored) {
            if (!stored) {
                done(std::unexpected(stored.error()));
                return;
            }
            done(LoadedImage{stored->assetId, double(stored->naturalWidth), double(stored->naturalHeight)});
        });
}

} // namespace pinora
