#include "app/release_manifest.h"

#include "io/preview/fetch_with_limits.h"
#include "io/preview/http_request.h"
#include "support/json.h"
#include "support/log.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

namespace pinora {

namespace {

std::optional<QString> optionalText(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return std::nullopt;
    QString text = json::str(it->value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void couldNotRead(const QString& error)
{
    log::warning(QStringLiteral("could not read the release manifest"), error);
}

} // namespace

std::optional<ReleaseManifest> parseReleaseManifest(const QByteArray& body)
{
    const auto doc = json::parse(body);
    if (!doc || !doc->IsObject())
        return std::nullopt;
    auto version = optionalText(*doc, "version");
    if (!version)
        return std::nullopt;
    return ReleaseManifest{*version, optionalText(*doc, "minimumVersion"), optionalText(*doc, "message"),
                           optionalText(*doc, "notes")};
}

QString manifestRequestUrl(const QString& url, qint64 nowMs)
{
    QUrl address(url);
    QUrlQuery query(address);
    query.removeAllQueryItems(QStringLiteral("t"));
    query.addQueryItem(QStringLiteral("t"), QString::number(nowMs));
    address.setQuery(query);
    return address.toString(QUrl::FullyEncoded);
}

void readReleaseManifest(HttpService& http, const QString& url,
                         std::function<void(std::optional<ReleaseManifest>)> done)
{
    HttpClientConfig config;
    config.url = manifestRequestUrl(url, QDateTime::currentMSecsSinceEpoch());
    config.headers = {{QStringLiteral("Cache-Control"), QStringLiteral("no-cache")},
                      {QStringLiteral("Pragma"), QStringLiteral("no-cache")},
                      {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    config.connectTimeout = manifestConnectTimeoutMs;
    httpFetch(http, std::move(config), CancelToken(), [done = std::move(done)](HttpResult result) mutable {
        if (!result) {
            couldNotRead(result.error());
            done(std::nullopt);
            return;
        }
        if (result->status < 200 || result->status > 299) {
            done(std::nullopt);
            return;
        }
        readBodyUpTo(result->body, manifestSizeCap + 1,
                     [done = std::move(done)](std::expected<QByteArray, QString> body) {
                         if (!body) {
                             couldNotRead(body.error());
                             done(std::nullopt);
                             return;
                         }
                         if (body->size() > manifestSizeCap) {
                             couldNotRead(QStringLiteral("the manifest is larger than 1 MiB"));
                             done(std::nullopt);
                             return;
                         }
                         auto manifest = parseReleaseManifest(*body);
                         if (!manifest && !json::parse(*body))
                             couldNotRead(QStringLiteral("the manifest is not JSON"));
                         done(std::move(manifest));
                     });
    });
}

} // namespace pinora
