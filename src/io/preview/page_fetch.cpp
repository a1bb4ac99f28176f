/*
 * Fetches a web page and turns it into PageMetadata. The address is validated first, then fetched
 * with fetchWithLimits using the page Accept value. The Content-Type is checked, and the body is
 * read up to pageSizeCap. Decoding and parsing then run on a worker thread, and the result is
 * delivered back on the application object's thread. pageCharset and decodePage choose and apply
 * the text encoding for that decode.
 */
#include "io/preview/page_fetch.h"

#include "io/preview/local_address.h"

#include <QCoreApplication>
#include <QFuture>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace pinora {

namespace {

// Lower-cases the first capture of the first match so later label comparisons need no case
// handling.
std::optional<QString> charsetIn(const QString& text, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLower();
}

} // namespace

// Header wins over the page: "text/html; charset=Shift_JIS" gives "shift_jis" whatever the body
// says. The pattern's [\w-]+ stops at a quote, semicolon or space.
QString pageCharset(const QString& contentType, const QByteArray& body)
{
    static const QRegularExpression headerPattern(QStringLiteral(R"(charset=["']?([\w-]+))"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression metaPattern(QStringLiteral(R"(<meta[^>]*?charset=["']?([\w-]+))"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (auto charset = charsetIn(contentType, headerPattern))
        return *charset;
    // The prefix is read as Latin-1 only to find the ASCII meta tag; limiting it to
    // charsetSniffBytes keeps a large page from being scanned whole.
    if (auto charset = charsetIn(QString::fromLatin1(body.left(charsetSniffBytes)), metaPattern))
        return *charset;
    return QStringLiteral("utf-8");
}

QString decodePage(const QByteArray& body, const QString& charset)
{
    // These labels name windows-1252 on the web: pages that say Latin-1 use its C1 range.
    static const QStringList latin1Labels = {QStringLiteral("iso-8859-1"), QStringLiteral("latin1"),
                                             QStringLiteral("l1"),         QStringLiteral("ascii"),
                                             QStringLiteral("us-ascii"),   QStringLiteral("iso8859-1"),
                                             QStringLiteral("iso_8859-1"), QStringLiteral("cp1252")};
    // Only the exact labels in the list are remapped; another label such as "iso-8859-15" is
    // passed to the decoder as it stands.
    const QString name = latin1Labels.contains(charset) ? QStringLiteral("windows-1252") : charset;
    QStringDecoder decoder(name.toLatin1().constData());
    // A label the decoder does not know, for example a misspelt one, falls back to UTF-8 instead
    // of failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    return text;
}

void fetchPageMetadata(const PreviewNetwork& network, const QString& address,
                       std::function<void(PageMetadataResult)> done)
{
    // A bad or local address is reported synchronously, before done returns and without any
    // network access.
    const auto url = validateFetchAddress(address);
    if (!url) {
        done(std::unexpected(url.error()));
        return;
    }
    fetchWithLimits(network, *url, pageAccept, [done = std::move(done)](LimitedResult result) mutable {
        if (!result) {
            done(std::unexpected(result.error()));
            return;
        }
        // A missing Content-Type reads as empty and fails both checks. The substring test also
        // accepts types such as "application/xhtml+xml".
        const QString contentType = result->response.header(u"Content-Type").value_or(QString());
        if (!contentType.contains(QLatin1String("html"), Qt::CaseInsensitive) &&
            !contentType.contains(QLatin1String("xml"), Qt::CaseInsensitive)) {
            done(std::unexpected(UnfurlError{415, QStringLiteral("Not a web page")}));
            return; // dropping the response abandons its body
        }
        // The body pointer and encoding are taken out before the call, because the capture below
        // moves *result and argument evaluation order is unspecified.
        auto body = result->response.body;
        const QString encoding = result->response.header(u"Content-Encoding").value_or(QString());
        readBodyUpTo(
            std::move(body), pageSizeCap,
            [done = std::move(done), response = std::move(*result),
             contentType](std::expected<QByteArray, QString> bytes) mutable {
                // A read failure, including hitting an error in the body stream, is a
                // TransportError, not a refusal.
                if (!bytes) {
                    done(std::unexpected(TransportError{bytes.error()}));
                    return;
                }
                // Decoding and parsing a large page takes a while: off the UI thread.
                const QUrl pageUrl(response.response.url);
                // Charset detection runs on the raw bytes inside the worker. The then()
                // continuation with QCoreApplication::instance() as context runs done back on that
                // object's thread.
                QtConcurrent::run([page = std::move(*bytes), contentType, pageUrl] {
                    return parsePageMetadata(decodePage(page, pageCharset(contentType, page)), pageUrl);
                }).then(QCoreApplication::instance(), [done = std::move(done)](PageMetadata metadata) {
                    done(std::move(metadata));
                });
            },
            encoding);
    });
}

} // namespace pinora
