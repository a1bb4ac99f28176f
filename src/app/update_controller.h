#pragma once

#include "app/update_store.h"
#include "host/host_services.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace pinora {

class HttpService;
class UpdaterService;

// What the update check and the installer reach outside themselves. Without `http` the
// program runs outside the host: every check is `current` and nothing is offered.
struct UpdateHost {
    HttpService* http = nullptr;
    UpdaterService* updater = nullptr;
    QString manifestUrl;
    QString downloadPage;
    std::function<QString()> appVersion;              // empty when unknown
    std::function<void(std::function<void()>)> flush; // writes everything pending, then calls back
    std::function<HostResult<void>()> restart;
    std::function<HostResult<void>(const QString&)> openUrl;
};

// Runs the update check on its schedule and on request, and installs an offered release.
class UpdateController : public QObject {
    Q_OBJECT
public:
    static constexpr int firstCheckMs = 4000;
    static constexpr int checkEveryMs = 21600000; // 6 hours
    static constexpr int updaterCheckTimeoutMs = 15000;

    UpdateController(UpdateStore& store, UpdateHost host, QObject* parent = nullptr);

    bool insideHost() const { return m_host.http != nullptr; }
    UpdateStore& store() const { return m_store; }
    // The release server's name, for "Could not reach …".
    QString serverName() const;

    void check(std::function<void(CheckResult)> done = {});
    // Once `firstMs` after now, then every `everyMs` from now; failed checks wait their turn.
    void startSchedule(int firstMs = firstCheckMs, int everyMs = checkEveryMs);
    void stopSchedule();

    // Downloads, verifies and installs the offered release, then flushes and restarts.
    // Ignored while an installation is under way.
    void install();
    void openDownloadPage();

private:
    void update(const std::function<void(UpdateState&)>& change);
    void installFailed(const QString& error);
    void downloadAndInstall(const struct AvailableUpdate& update);
    void finishInstall();

    UpdateStore& m_store;
    UpdateHost m_host;
    QTimer m_first;
    QTimer m_repeat;
    qint64 m_total = 0;
    qint64 m_received = 0;
};

} // namespace pinora
