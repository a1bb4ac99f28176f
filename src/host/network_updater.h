#pragma once

#include "host/updater_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace pinora {

struct UpdaterConfig {
    QString manifestUrl;
    QString publicKey;      // minisign public key
    QString currentVersion; // the running version
    QString target;         // the manifest's platform entry; empty: this machine's
    QString executableDir;  // where the running executable lives; empty: this process's
};

// The manifest's platform name for this machine, e.g. "linux-x86_64".
QString updateTarget();

// The updater over the network: the release archive is downloaded beside the install, its
// signature checked against the configured key, and only then unpacked and swapped in.
class NetworkUpdater : public QObject, public UpdaterService {
public:
    static constexpr qint64 manifestSizeCap = 1024 * 1024;
    static constexpr qint64 releaseSizeCap = qint64(512) * 1024 * 1024;
    static constexpr int stallTimeoutMs = 60000;

    explicit NetworkUpdater(UpdaterConfig config, QObject* parent = nullptr);
    ~NetworkUpdater() override;

    void check(int timeoutMs, CheckReply done) override;
    void downloadAndInstall(const AvailableUpdate& update, ProgressHandler progress, DoneReply done) override;
    void close() override;

    // The executable to start after an installed update; empty before one.
    QString relaunchPath() const { return m_relaunchPath; }

private:
    struct Download;
    void finishDownload(const std::shared_ptr<Download>& d);
    void unpackAndSwap(const std::shared_ptr<Download>& d);
    void endDownload(const std::shared_ptr<Download>& d, HostResult<void> result);
    // Stops whatever is under way; with `answer` its callback hears "Request cancelled".
    void abandon(bool answer);
    void cancelCheck(bool answer);

    UpdaterConfig m_config;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_checkReply;
    CheckReply m_checkDone;
    std::shared_ptr<Download> m_download;
    QString m_relaunchPath;
};

} // namespace pinora
