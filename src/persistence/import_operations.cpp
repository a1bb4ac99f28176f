#include "persistence/import_operations.h"

#include "persistence/media_types.h"
#include "support/numbers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>
#include <QUuid>
#include <QtConcurrent>

#include <mutex>

namespace pinora {
namespace {

QString newAssetId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void limitPictureMemory()
{
    static std::once_flag once;
    // A small file can claim an enormous picture; refuse to decode past this bound.
    std::call_once(once, [] { QImageReader::setAllocationLimit(pictureAllocationLimitMb); });
}

bool encodesAsPng(const QString& type)
{
    return type == QLatin1String("image/png") || type == QLatin1String("image/svg+xml") ||
           type.contains(QLatin1String("icon"));
}

QByteArray encode(const QImage& picture, bool png)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    if (png) {
        if (!writer.write(picture))
            return {};
        return out;
    }
    // JPEG has no transparency: lay the picture on white rather than on black.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        return {};
    opaque.fill(Qt::white);
    {
        QPainter p(&opaque);
        p.drawImage(0, 0, picture);
    }
    writer.setQuality(92);
    if (!writer.write(opaque))
        return {};
    return out;
}

} // namespace

FileNameParts splitFileName(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

QSizeF newImageCardSize(double naturalWidth, double naturalHeight, double largestWidth, double pixelRatio)
{
    const double ratio = naturalWidth > 0 && naturalHeight > 0 ? naturalHeight / naturalWidth : 0.625;
    const double points = naturalWidth / (pixelRatio > 0 ? pixelRatio : 1);
    const double width = std::max(48.0, roundHalfUp(std::min(points, largestWidth)));
    const double height = std::max(24.0, roundHalfUp(width * ratio));
    return {width, height};
}

QSizeF newImageCardSizeOnScreen(double naturalWidth, double naturalHeight, double largestWidth)
{
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return newImageCardSize(naturalWidth, naturalHeight, largestWidth,
                            screen ? screen->devicePixelRatio() : 1);
}

std::expected<ImageImportResult, QString> storeImageSync(AssetStore& assets, const QByteArray& bytes,
                                                         const QString& type, int largestSide)
{
    limitPictureMemory();
    const QString decodeError = QStringLiteral("Could not decode image");
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Asked before reading: once the first frame is read, the reader no longer knows the format.
    const QByteArray format = reader.format();
    // The bytes decide what the picture is; the declared type only where they do not tell.
    const bool vector = format == "svg" || (format.isEmpty() && type == QLatin1String("image/svg+xml"));

    QImage picture;
    if (vector) {
        // A drawing has no pixels of its own: rasterise it only when it must be scaled.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return std::unexpected(decodeError);
        const int m = std::max(size.width(), size.height());
        if (m > largestSide) {
            const double scale = double(largestSide) / m;
            reader.setScaledSize(
                QSize(int(roundHalfUp(size.width() * scale)), int(roundHalfUp(size.height() * scale))));
        }
        picture = reader.read();
        if (picture.isNull())
            return std::unexpected(decodeError);
        if (m <= largestSide) {
            const QString id = newAssetId();
            if (auto r = assets.putSync(id, Blob{bytes, type}); !r)
                return std::unexpected(r.error());
            return ImageImportResult{id, size.width(), size.height()};
        }
    } else {
        picture = reader.read();
        if (picture.isNull())
            return std::unexpected(decodeError);
    }

    const int w = picture.width(), h = picture.height();
    const int m = std::max(w, h);
    // A GIF is known by its bytes, not by the type it came with: any other picture declared
    // "image/gif" would otherwise be stored at whatever size it claims.
    const bool gif = format == "gif";
    Blob blob{bytes, gif ? QStringLiteral("image/gif") : type};
    int storedW = w, storedH = h;
    if (vector || (m > largestSide && !gif)) {
        QImage scaled = picture;
        if (!vector) {
            const double scale = double(largestSide) / m;
            storedW = int(roundHalfUp(w * scale));
            storedH = int(roundHalfUp(h * scale));
            scaled = picture.scaled(storedW, storedH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (scaled.isNull())
                return std::unexpected(QStringLiteral("Canvas unavailable"));
        }
        const bool png = encodesAsPng(type);
        blob.bytes = encode(scaled, png);
        if (blob.bytes.isEmpty())
            return std::unexpected(QStringLiteral("Could not encode image"));
        blob.mime = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
        storedW = scaled.width();
        storedH = scaled.height();
    }
    const QString id = newAssetId();
    if (auto r = assets.putSync(id, blob); !r)
        return std::unexpected(r.error());
    return ImageImportResult{id, storedW, storedH};
}

std::expected<ImageImportResult, QString> importImageFileSync(AssetStore& assets, const IncomingFile& file)
{
    if (!file.type.startsWith(QLatin1String("image/")))
        return std::unexpected(QStringLiteral("Not an image: ") +
                               (file.type.isEmpty() ? file.name : file.type));
    return storeImageSync(assets, file.bytes, file.type);
}

std::expected<StoredFile, QString> storeFileAssetSync(AssetStore& assets, const IncomingFile& file)
{
    const QString type = file.type.isEmpty() ? mimeForFileName(file.name) : file.type;
    const QString id = newAssetId();
    if (auto r = assets.putSync(id, Blob{file.bytes, type}); !r)
        return std::unexpected(r.error());
    return StoredFile{id, file.name.isEmpty() ? QStringLiteral("Untitled") : file.name, file.bytes.size(),
                      type};
}

QFuture<std::expected<ImageImportResult, QString>> storeImage(AssetStore& assets, QByteArray bytes,
                                                              QString type, int largestSide)
{
    return assets.run([&assets, bytes = std::move(bytes), type = std::move(type), largestSide] {
        return storeImageSync(assets, bytes, type, largestSide);
    });
}

QFuture<std::expected<ImageImportResult, QString>> importImageFile(AssetStore& assets, IncomingFile file)
{
    return assets.run([&assets, file = std::move(file)] { return importImageFileSync(assets, file); });
}

QFuture<std::expected<StoredFile, QString>> storeFileAsset(AssetStore& assets, IncomingFile file)
{
    return assets.run([&assets, file = std::move(file)] { return storeFileAssetSync(assets, file); });
}

std::expected<IncomingFile, QString> readIncomingFile(const QString& path, const QString& declaredType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::unexpected(
            QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), f.errorString()));
    QString type = declaredType;
    if (type.isEmpty()) {
        // Declared the way a file picker would: by the name's extension, nothing when unknown.
        const QMimeType byName = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        if (!byName.isDefault())
            type = byName.name();
    }
    IncomingFile file{QFileInfo(path).fileName(), type, f.readAll()};
    if (f.error() != QFileDevice::NoError)
        return std::unexpected(QStringLiteral("Could not read %1: %2").arg(file.name, f.errorString()));
    return file;
}

} // namespace pinora
