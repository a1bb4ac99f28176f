/*
 * Fetches a picture for a preview and stores it as an asset, reporting through `done`; each branch
 * below ends by calling it once, with either the stored picture or nothing. The address is
 * validated first, then fetched with picture limits. The response must have an image media type
 * and no declared length over pictureSizeCap. The body is read to at most one byte past that cap,
 * and storeImage re-encodes it at `largestSide`. Only transport, body-read and store failures are
 * logged; refusals give nothing silently.
 */
#include "io/preview/preview_picture.h"

#include "io/preview/local_address.h"
#include "persistence/import_operations.h"
#include "support/log.h"

#include <QCoreApplication>

namespace pinora {

namespace {

void logStoreFailure(const QString& address, const QString& error)
{
    log::warning(QStringLiteral("could not store preview image"), address + QStringLiteral(": ") + error);
}

} // namespace

void fetchPreviewPicture(const PreviewNetwork& network, AssetStore& assets, const QString& address,
                         int largestSide, std::function<void(std::optional<StoredPicture>)> done)
{
    const auto url = validateFetchAddress(address);
    if (!url) {
        done(std::nullopt);
        return;
    }
    fetchWithLimits(
        network, *url, pictureAccept,
        [&assets, address, largestSide, done = std::move(done)](LimitedResult result) mutable {
            if (!result) {
                // A refusal (UnfurlError) is not logged, and a transport failure with an empty
                // message is logged as "Request failed".
                if (const auto* transport = std::get_if<TransportError>(&result.error()))
                    logStoreFailure(address, transport->message.isEmpty() ? QStringLiteral("Request failed")
                                                                          : transport->message);
                done(std::nullopt);
                return;
            }
            // A missing Content-Type becomes empty text and so fails the image/ check.
            const QString contentType = result->response.header(u"Content-Type").value_or(QString());
            if (!contentType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive)) {
                done(std::nullopt); // 415 Not an image
                return;
            }
            if (const auto length = result->response.header(u"Content-Length")) {
                bool ok = false;
                // An unparsable length is ignored here, and the body's real size is checked after
                // reading instead.
                const qulonglong declared = length->trimmed().toULongLong(&ok);
                if (ok && declared > qulonglong(pictureSizeCap)) {
                    done(std::nullopt); // 413 Image too large
                    return;
                }
            }
            // The media type without parameters decides how the picture is re-encoded.
            const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
            // Taken out before `*result` is moved into the callback's capture below.
            auto body = result->response.body;
            const QString encoding = result->response.header(u"Content-Encoding").value_or(QString());
            // Asking for cap + 1 bytes lets a body of exactly pictureSizeCap pass, while one byte
            // more is caught below as too large.
            readBodyUpTo(
                std::move(body), pictureSizeCap + 1,
                [&assets, address, largestSide, type, response = std::move(*result),
                 done = std::move(done)](std::expected<QByteArray, QString> bytes) mutable {
                    response = {}; // the time limit ends with the body
                    if (!bytes) {
                        logStoreFailure(address, bytes.error());
                        done(std::nullopt);
                        return;
                    }
                    if (bytes->size() > pictureSizeCap) {
                        done(std::nullopt); // 413 Image too large
                        return;
                    }
                    // The continuation runs in the application object's context, as QFuture::then
                    // with a context object does.
                    storeImage(assets, std::move(*bytes), type, largestSide)
                        .then(QCoreApplication::instance(), [address, done = std::move(done)](
                                                                std::expected<ImageImportResult, QString>
                                                                    stored) {
                            if (!stored) {
                                logStoreFailure(address, stored.error());
                                done(std::nullopt);
                                return;
                            }
                            done(StoredPicture{stored->assetId, stored->naturalWidth, stored->naturalHeight});
                        });
                },
                encoding);
        });
}

} // namespace pinora
