#include "host/network_updater.h"

#include "host/minisign.h"
#include "host/self_replace.h"
#include "support/json.h"
#include "support/version_compare.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSysInfo>
#include <QTimer>
#include <QUrlQuery>

namespace pinora {

namespace {

QString jsonText(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString() ? json::str(it->value).trimmed() : QString();
}

template <typename Reply, typename Result> void answerLater(QObject* context, Reply reply, Result result)
{
    QTimer::singleShot(0, context, [reply = std::move(reply), result = std::move(result)]() mutable {
        reply(std::move(result));
    });
}

// Aborting a reply from inside its own readyRead reports its error twice; leave that call first.
void abortLater(QNetworkReply* reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool succeeded(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

QString statusError(QNetworkReply* reply)
{
    return QStringLiteral("the server answered %1")
        .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
}

} // namespace

QString updateTarget()
{
    QString os = QSysInfo::kernelType(); // "linux", "darwin", "winnt"
    if (os == QLatin1String("winnt"))
        os = QStringLiteral("windows");
    QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("arm64"))
        arch = QStringLiteral("aarch64");
    else if (arch == QLatin1String("i386"))
        arch = QStringLiteral("i686");
    return os + QLatin1Char('-') + arch;
}

struct NetworkUpdater::Download {
    QPointer<QNetworkReply> reply;
    QPointer<QProcess> unpacker;
    std::unique_ptr<QFile> file;
    QString staging;
    QString installRoot;
    minisign::PublicKey key;
    minisign::Signature signature;
    ProgressHandler progress;
    DoneReply done;
    qint64 received = 0;
    bool started = false;
    QString error; // set when the download is abandoned on purpose
};

NetworkUpdater::NetworkUpdater(UpdaterConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_network(new QNetworkAccessManager(this))
{
    if (m_config.target.isEmpty())
        m_config.target = updateTarget();
    if (m_config.executableDir.isEmpty())
        m_config.executableDir = QCoreApplication::applicationDirPath();
}

NetworkUpdater::~NetworkUpdater()
{
    abandon(false);
}

void NetworkUpdater::check(int timeoutMs, CheckReply done)
{
    cancelCheck(true); // a newer check replaces one still running
    QUrl url(m_config.manifestUrl);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        answerLater(this, std::move(done),
                    HostResult<std::optional<AvailableUpdate>>(
                        std::unexpected(QStringLiteral("no release manifest is configured"))));
        return;
    }
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("t"));
    query.addQueryItem(QStringLiteral("t"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_checkReply = reply;
    m_checkDone = std::move(done);

    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(timeoutMs);
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, tooLarge] {
        if (*tooLarge)
            return;
        *body += reply->readAll();
        if (body->size() > manifestSizeCap) {
            *tooLarge = true;
            abortLater(reply);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, tooLarge, deadline] {
        reply->deleteLater();
        const bool timedOut = !deadline->isActive();
        CheckReply done = std::move(m_checkDone);
        m_checkReply = nullptr;
        auto fail = [&](const QString& error) { done(std::unexpected(error)); };
        if (*tooLarge)
            return fail(QStringLiteral("the release manifest is larger than 1 MiB"));
        if (reply->error() != QNetworkReply::NoError && succeeded(reply) == false &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
            return fail(timedOut ? QStringLiteral("the release server did not answer in time")
                                 : reply->errorString());
        if (!succeeded(reply))
            return fail(statusError(reply));
        if (reply->error() != QNetworkReply::NoError)
            return fail(reply->errorString());
        *body += reply->readAll();
        const auto doc = json::parse(*body);
        if (!doc || !doc->IsObject())
            return fail(QStringLiteral("the release manifest is not a JSON object"));
        AvailableUpdate update;
        update.version = jsonText(*doc, "version");
        if (update.version.isEmpty())
            return fail(QStringLiteral("the release manifest names no version"));
        if (m_config.currentVersion.isEmpty() ||
            compareVersions(update.version, m_config.currentVersion) <= 0) {
            done(std::optional<AvailableUpdate>());
            return;
        }
        update.notes = jsonText(*doc, "notes");
        update.date = jsonText(*doc, "pub_date");
        update.target = m_config.target;
        const auto platforms = doc->FindMember("platforms");
        const rapidjson::Value* entry = nullptr;
        if (platforms != doc->MemberEnd() && platforms->value.IsObject()) {
            const QByteArray target = m_config.target.toUtf8();
            const auto it = platforms->value.FindMember(target.constData());
            if (it != platforms->value.MemberEnd() && it->value.IsObject())
                entry = &it->value;
        }
        if (entry) {
            update.url = jsonText(*entry, "url");
            update.signature = jsonText(*entry, "signature");
        }
        if (update.url.isEmpty() || update.signature.isEmpty())
            return fail(QStringLiteral("the release offers no download for %1").arg(m_config.target));
        done(std::move(update));
    });
}

void NetworkUpdater::downloadAndInstall(const AvailableUpdate& update, ProgressHandler progress,
                                        DoneReply done)
{
    auto refuse = [&](const QString& error) {
        answerLater(this, std::move(done), HostResult<void>(std::unexpected(error)));
    };
    if (m_download)
        return refuse(QStringLiteral("an update is already being installed"));
    const auto key = minisign::parsePublicKey(m_config.publicKey);
    if (!key)
        return refuse(QStringLiteral("updates cannot be verified: %1").arg(key.error()));
    const auto signature = minisign::parseSignature(update.signature.toUtf8());
    if (!signature)
        return refuse(signature.error());
    const QUrl url(update.url);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return refuse(QStringLiteral("the release's address is not a web address"));
    const auto root = self_replace::installRoot(m_config.executableDir);
    if (!root)
        return refuse(root.error());
    const auto staging = self_replace::makeStagingFolder(*root);
    if (!staging)
        return refuse(staging.error());

    auto d = std::make_shared<Download>();
    d->staging = *staging;
    d->installRoot = *root;
    d->key = *key;
    d->signature = *signature;
    d->progress = std::move(progress);
    d->done = std::move(done);
    d->file = std::make_unique<QFile>(QDir(d->staging).filePath(QStringLiteral("release.tar.gz")));
    if (!d->file->open(QIODevice::WriteOnly)) {
        const QString error = QStringLiteral("could not save the download: %1").arg(d->file->errorString());
        m_download = d;
        return endDownload(d, std::unexpected(error));
    }
    m_download = d;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(stallTimeoutMs);
    d->reply = m_network->get(request);
    QNetworkReply* reply = d->reply;
    const std::weak_ptr<Download> weak = d;
    connect(reply, &QNetworkReply::readyRead, this, [this, weak, reply] {
        const auto d = weak.lock();
        if (!d || !d->error.isEmpty())
            return;
        if (!succeeded(reply)) {
            d->error = statusError(reply);
            abortLater(reply);
            return;
        }
        if (!d->started) {
            d->started = true;
            d->progress(
                {UpdateDownloadEvent::Kind::Started,
                 std::max<qint64>(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong())});
        }
        const QByteArray chunk = reply->readAll();
        d->received += chunk.size();
        if (d->received > releaseSizeCap) {
            d->error = QStringLiteral("the release is larger than 512 MiB");
            abortLater(reply);
            return;
        }
        if (d->file->write(chunk) != chunk.size()) {
            d->error = QStringLiteral("could not save the download: %1").arg(d->file->errorString());
            abortLater(reply);
            return;
        }
        d->progress({UpdateDownloadEvent::Kind::Progress, chunk.size()});
    });
    connect(reply, &QNetworkReply::finished, this, [this, weak, reply] {
        reply->deleteLater();
        if (const auto d = weak.lock())
            finishDownload(d);
    });
}

void NetworkUpdater::finishDownload(const std::shared_ptr<Download>& d)
{
    QNetworkReply* reply = d->reply;
    if (!d->error.isEmpty())
        return endDownload(d, std::unexpected(d->error));
    if (!succeeded(reply))
        return endDownload(
            d, std::unexpected(reply->error() != QNetworkReply::NoError &&
                                       reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()
                                   ? reply->errorString()
                                   : statusError(reply)));
    if (reply->error() != QNetworkReply::NoError)
        return endDownload(
            d, std::unexpected(QStringLiteral("the download stopped: %1").arg(reply->errorString())));
    const qint64 expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (expected > 0 && d->received != expected)
        return endDownload(d, std::unexpected(QStringLiteral("the download stopped before its end")));
    if (!d->file->flush())
        return endDownload(
            d,
            std::unexpected(QStringLiteral("could not save the download: %1").arg(d->file->errorString())));
    d->file->close();
    d->progress({UpdateDownloadEvent::Kind::Finished, 0});

    // Nothing of the release is unpacked, let alone run, before its signature holds.
    if (auto verified = minisign::verifyFile(d->file->fileName(), d->signature, d->key); !verified)
        return endDownload(d, std::unexpected(verified.error()));
    unpackAndSwap(d);
}

void NetworkUpdater::unpackAndSwap(const std::shared_ptr<Download>& d)
{
    const QString unpacked = QDir(d->staging).filePath(QStringLiteral("unpacked"));
    if (!QDir().mkpath(unpacked))
        return endDownload(d, std::unexpected(QStringLiteral("could not make a folder for the update")));
    auto* tar = new QProcess(this);
    d->unpacker = tar;
    const std::weak_ptr<Download> weak = d;
    connect(
        tar, &QProcess::finished, this, [this, weak, tar, unpacked](int code, QProcess::ExitStatus status) {
            tar->deleteLater();
            const auto d = weak.lock();
            if (!d)
                return;
            if (status != QProcess::NormalExit || code != 0)
                return endDownload(
                    d,
                    std::unexpected(QStringLiteral("could not unpack the release: %1")
                                        .arg(QString::fromLocal8Bit(tar->readAllStandardError()).trimmed())));
            const auto release = self_replace::unpackedRelease(unpacked);
            if (!release)
                return endDownload(d, std::unexpected(release.error()));
            if (auto swapped = self_replace::swapIn(*release, d->installRoot); !swapped)
                return endDownload(d, std::unexpected(swapped.error()));
            m_relaunchPath = d->installRoot + QStringLiteral("/bin/pinora");
            endDownload(d, {});
        });
    connect(tar, &QProcess::errorOccurred, this, [this, weak, tar](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        tar->deleteLater();
        if (const auto d = weak.lock())
            endDownload(
                d, std::unexpected(QStringLiteral("could not unpack the release: tar is not available")));
    });
    tar->start(QStringLiteral("tar"), {QStringLiteral("-xzf"), d->file->fileName(), QStringLiteral("-C"),
                                       unpacked, QStringLiteral("--no-same-owner")});
}

void NetworkUpdater::endDownload(const std::shared_ptr<Download>& d, HostResult<void> result)
{
    if (m_download != d)
        return;
    m_download.reset();
    d->file.reset();
    QDir(d->staging).removeRecursively();
    DoneReply done = std::move(d->done);
    answerLater(this, std::move(done), std::move(result));
}

void NetworkUpdater::close()
{
    abandon(true);
}

void NetworkUpdater::cancelCheck(bool answer)
{
    if (!m_checkReply)
        return;
    m_checkReply->disconnect(this);
    m_checkReply->abort();
    m_checkReply = nullptr;
    if (answer)
        answerLater(
            this, std::move(m_checkDone),
            HostResult<std::optional<AvailableUpdate>>(std::unexpected(QStringLiteral("Request cancelled"))));
}

void NetworkUpdater::abandon(bool answer)
{
    cancelCheck(answer);
    if (!m_download)
        return;
    const auto d = m_download;
    if (d->reply) {
        d->reply->disconnect(this);
        d->reply->abort();
    }
    if (d->unpacker) {
        d->unpacker->disconnect(this);
        d->unpacker->kill();
        d->unpacker->waitForFinished(2000);
        d->unpacker->deleteLater();
    }
    if (answer) {
        endDownload(d, std::unexpected(QStringLiteral("Request cancelled")));
    } else {
        m_download.reset();
        d->file.reset();
        QDir(d->staging).removeRecursively();
    }
}

} // namespace pinora
