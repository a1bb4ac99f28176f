#include "cli/commands.h"

#include "host/http_service.h"
#include "host/local_host_services.h"
#include "io/preview/link_preview_fetch.h"
#include "io/preview/page_fetch.h"
#include "persistence/asset_store.h"
#include "support/json.h"

#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace pinora::cli {

namespace {

template <typename Writer> void writeText(Writer& w, const std::optional<QString>& text)
{
    if (!text) {
        w.Null();
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

template <typename Writer> void writeField(Writer& w, const char* name, const std::optional<QString>& text)
{
    w.Key(name);
    writeText(w, text);
}

QByteArray pageJson(const PageMetadata& m)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    writeField(w, "url", m.url);
    writeField(w, "title", m.title);
    writeField(w, "description", m.description);
    writeField(w, "siteName", m.siteName);
    writeField(w, "image", m.image);
    writeField(w, "favicon", m.favicon);
    writeField(w, "kind", m.kind);
    w.EndObject();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

QByteArray previewJson(const std::optional<LinkPreview>& p)
{
    if (!p)
        return "null";
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    writeField(w, "title", p->title);
    writeField(w, "description", p->description);
    writeField(w, "siteName", p->siteName);
    writeField(w, "kind", p->kind);
    writeField(w, "imageAssetId", p->imageAssetId);
    w.Key("imageWidth");
    json::writeNumber(w, p->imageWidth);
    w.Key("imageHeight");
    json::writeNumber(w, p->imageHeight);
    writeField(w, "faviconAssetId", p->faviconAssetId);
    writeField(w, "fetchedAt", p->fetchedAt);
    w.EndObject();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

int runPreview(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString url;
    bool store = false;
    std::optional<QString> proxy;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--store")) {
            store = true;
        } else if (a == QLatin1String("--proxy") && i + 1 < arguments.size()) {
            proxy = arguments[++i];
        } else if (!a.startsWith(QLatin1String("--")) && url.isNull()) {
            url = a;
        } else {
            err << "usage: pinora-cli preview URL [--store] [--proxy P]\n";
            return 2;
        }
    }
    if (url.isNull()) {
        err << "usage: pinora-cli preview URL [--store] [--proxy P]\n";
        return 2;
    }

    NetworkHttpService http;
    PreviewNetwork network;
    network.http = &http;
    network.proxy = proxy;

    int status = 1;
    bool finished = false;
    auto finish = [&](int code) {
        status = code;
        finished = true;
        QCoreApplication::exit(code);
    };

    std::optional<LocalHostServices> host;
    std::optional<AssetStore> assets;
    if (store) {
        host.emplace();
        if (const auto made = host->mkdir(QStringLiteral("assets"), true); !made) {
            err << "pinora-cli: could not open the data folder: " << made.error() << '\n';
            return 1;
        }
        assets.emplace(*host);
        fetchLinkPreview(network, *assets, url, [&](LinkPreviewResult result) {
            if (!result) {
                err << "pinora-cli: could not fetch the page: " << result.error().message << '\n';
                finish(1);
                return;
            }
            out << previewJson(*result) << '\n';
            out.flush();
            finish(0);
        });
    } else {
        fetchPageMetadata(network, url, [&](PageMetadataResult result) {
            if (result) {
                out << pageJson(*result) << '\n';
                out.flush();
                finish(0);
            } else if (const auto* refusal = std::get_if<UnfurlError>(&result.error())) {
                err << "pinora-cli: refused (" << refusal->status << "): " << refusal->message << '\n';
                finish(3);
            } else {
                const QString message = std::get<TransportError>(result.error()).message;
                err << "pinora-cli: could not fetch the page: "
                    << (message.isEmpty() ? QStringLiteral("Could not fetch the page") : message) << '\n';
                finish(1);
            }
        });
    }
    if (!finished)
        QCoreApplication::exec();
    return status;
}

} // namespace pinora::cli
