#include "cards/file/file_actions.h"

#include "persistence/asset_store.h"
#include "support/log.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QRegularExpression>

namespace pinora {

namespace {

void bytesMissing(const FileData& file)
{
    log::warning(QStringLiteral("file bytes are missing"), file.name);
}

} // namespace

void openFileWithSystem(const FileData& file, AssetStore& assets, const FileHost& host)
{
    if (!file.assetId || !host.openPath)
        return;
    const std::optional<QString> path = assets.pathSync(*file.assetId);
    // The index may still name a file that was removed from the folder behind our back.
    if (!path || !QFileInfo(*path).isFile()) {
        bytesMissing(file);
        return;
    }
    if (auto opened = host.openPath(*path); !opened)
        log::warning(QStringLiteral("could not open file"),
                     file.name + QStringLiteral(": ") + opened.error());
}

void saveFileCopy(const FileData& file, AssetStore& assets, const FileHost& host,
                  std::function<void(bool)> done)
{
    if (!file.assetId) {
        if (done)
            done(false);
        return;
    }
    auto* watcher = new QFutureWatcher<std::optional<Blob>>();
    QObject::connect(watcher, &QFutureWatcher<std::optional<Blob>>::finished, watcher,
                     [watcher, file, host, done] {
                         const std::optional<Blob> blob = watcher->result();
                         watcher->deleteLater();
                         bool saved = false;
                         if (!blob)
                             bytesMissing(file);
                         else
                             saved = saveBytesAs(blob->bytes, file.name, host);
                         if (done)
                             done(saved);
                     });
    watcher->setFuture(assets.get(*file.assetId));
}

bool saveBytesAs(const QByteArray& bytes, const QString& fileName, const FileHost& host)
{
    if (!host.chooseSavePath || !host.writeFile)
        return false;
    SaveRequest request;
    request.defaultPath = fileName;
    static const QRegularExpression extension(QStringLiteral("\\.([A-Za-z0-9]+)$"));
    if (const QRegularExpressionMatch m = extension.match(fileName); m.hasMatch()) {
        request.filterName = m.captured(1).toUpper();
        request.extensions = {m.captured(1)};
    }
    const std::optional<QString> path = host.chooseSavePath(request);
    if (!path)
        return false;
    if (auto written = host.writeFile(*path, bytes); !written) {
        log::warning(QStringLiteral("could not save file"), *path + QStringLiteral(": ") + written.error());
        return false;
    }
    return true;
}

} // namespace pinora
