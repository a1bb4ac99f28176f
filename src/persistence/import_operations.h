#pragma once

#include "persistence/asset_store.h"

#include <QFuture>
#include <QSizeF>
#include <QString>

#include <expected>

namespace pinora {

struct ImageImportResult {
    QString assetId;
    int naturalWidth = 0;
    int naturalHeight = 0;
};

// What a file card holds of an attached file.
struct StoredFile {
    QString assetId;
    QString name;
    qint64 size = 0;
    QString mime;
};

// A file coming in from outside: dropped, pasted or picked. `type` is its declared content
// type, possibly empty.
struct IncomingFile {
    QString name;
    QString type;
    QByteArray bytes;
};

struct FileNameParts {
    QString stem;
    QString extension; // with its dot, or empty
};

inline constexpr int largestStoredSide = 4096;
inline constexpr int largestImageCardWidth = 480;

FileNameParts splitFileName(const QString& name);

// A new image card's size for a picture of the given pixel size. pixelRatio is the
// display's device pixel ratio (a 2x screenshot opens at its size in points).
QSizeF newImageCardSize(double naturalWidth, double naturalHeight,
                        double largestWidth = largestImageCardWidth, double pixelRatio = 1);
// The same on the primary screen's pixel ratio.
QSizeF newImageCardSizeOnScreen(double naturalWidth, double naturalHeight,
                                double largestWidth = largestImageCardWidth);

// Decodes, scales down when a side exceeds largestSide (never a GIF) and stores the picture
// under a new asset id. Blocking: call it off the UI thread, or use the QFuture forms below.
std::expected<ImageImportResult, QString> storeImageSync(AssetStore& assets, const QByteArray& bytes,
                                                         const QString& type,
                                                         int largestSide = largestStoredSide);
std::expected<ImageImportResult, QString> importImageFileSync(AssetStore& assets, const IncomingFile& file);
std::expected<StoredFile, QString> storeFileAssetSync(AssetStore& assets, const IncomingFile& file);

QFuture<std::expected<ImageImportResult, QString>>
storeImage(AssetStore& assets, QByteArray bytes, QString type, int largestSide = largestStoredSide);
QFuture<std::expected<ImageImportResult, QString>> importImageFile(AssetStore& assets, IncomingFile file);
QFuture<std::expected<StoredFile, QString>> storeFileAsset(AssetStore& assets, IncomingFile file);

// Reads a local file the user handed us (drop, paste or picker) into an IncomingFile.
std::expected<IncomingFile, QString> readIncomingFile(const QString& path, const QString& declaredType = {});

// Upper bound of memory one decoded picture may take, in megabytes.
inline constexpr int pictureAllocationLimitMb = 256;

} // namespace pinora
