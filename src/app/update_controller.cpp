#include "app/update_controller.h"

#include "host/updater_service.h"
#include "support/log.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace pinora {

UpdateController::UpdateController(UpdateStore& store, UpdateHost host, QObject* parent)
    : QObject(parent), m_store(store), m_host(std::move(host))
{
    // The running version is known at once; a check only confirms it.
    if (insideHost() && m_host.appVersion) {
        UpdateState state = m_store.state();
        state.current = m_host.appVersion();
        m_store.set(std::move(state));
    }
    m_first.setSingleShot(true);
    connect(&m_first, &QTimer::timeout, this, [this] { check(); });
    connect(&m_repeat, &QTimer::timeout, this, [this] { check(); });
}

QString UpdateController::serverName() const
{
    return QUrl(m_host.manifestUrl).host();
}

void UpdateController::update(const std::function<void(UpdateState&)>& change)
{
    UpdateState next = m_store.state();
    change(next);
    m_store.set(std::move(next));
}

void UpdateController::check(std::function<void(CheckResult)> done)
{
    if (!insideHost()) {
        if (done)
            done(CheckResult::Current);
        return;
    }
    QString running = m_store.state().current;
    if (running.isEmpty() && m_host.appVersion)
        running = m_host.appVersion();
    readReleaseManifest(
        *m_host.http, m_host.manifestUrl,
        [self = QPointer(this), running, done = std::move(done)](std::optional<ReleaseManifest> manifest) {
            if (!self)
                return;
            const UpdateState next = applyCheck(self->m_store.state(), running, manifest);
            self->m_store.set(next);
            if (!done)
                return;
            if (!manifest)
                done(CheckResult::Offline);
            else
                done(next.available ? CheckResult::Update : CheckResult::Current);
        });
}

void UpdateController::startSchedule(int firstMs, int everyMs)
{
    m_first.start(firstMs);
    m_repeat.start(everyMs);
}

void UpdateController::stopSchedule()
{
    m_first.stop();
    m_repeat.stop();
}

void UpdateController::install()
{
    if (m_store.state().installing())
        return;
    update([](UpdateState& s) {
        s.install = InstallState::Downloading;
        s.progress.reset();
    });
    if (!m_host.updater) {
        installFailed(QStringLiteral("updates cannot be installed here"));
        return;
    }
    m_host.updater->check(updaterCheckTimeoutMs,
                          [self = QPointer(this)](HostResult<std::optional<AvailableUpdate>> found) {
                              if (!self)
                                  return;
                              if (!found)
                                  self->installFailed(found.error());
                              else if (!*found)
                                  self->installFailed(QStringLiteral("the updater found nothing newer"));
                              else
                                  self->downloadAndInstall(**found);
                          });
}

void UpdateController::downloadAndInstall(const AvailableUpdate& release)
{
    m_total = 0;
    m_received = 0;
    auto progress = [self = QPointer(this)](const UpdateDownloadEvent& event) {
        if (!self)
            return;
        switch (event.kind) {
        case UpdateDownloadEvent::Kind::Started:
            self->m_total = event.length;
            break;
        case UpdateDownloadEvent::Kind::Progress:
            self->m_received += event.length;
            if (self->m_total > 0) {
                const double fraction = std::min(1.0, double(self->m_received) / double(self->m_total));
                self->update([fraction](UpdateState& s) { s.progress = fraction; });
            }
            break;
        case UpdateDownloadEvent::Kind::Finished:
            self->update([](UpdateState& s) {
                s.install = InstallState::Restarting;
                s.progress = 1.0;
            });
            break;
        }
    };
    m_host.updater->downloadAndInstall(release, std::move(progress),
                                       [self = QPointer(this)](HostResult<void> done) {
                                           if (!self)
                                               return;
                                           self->m_host.updater->close();
                                           if (!done)
                                               self->installFailed(done.error());
                                           else
                                               self->finishInstall();
                                       });
}

void UpdateController::finishInstall()
{
    update([](UpdateState& s) { s.install = InstallState::Restarting; });
    auto restart = [self = QPointer(this)] {
        if (!self)
            return;
        if (!self->m_host.restart) {
            self->installFailed(QStringLiteral("the app cannot restart itself"));
            return;
        }
        if (auto restarted = self->m_host.restart(); !restarted)
            self->installFailed(restarted.error());
    };
    if (m_host.flush)
        m_host.flush(std::move(restart));
    else
        restart();
}

void UpdateController::installFailed(const QString& error)
{
    log::warning(QStringLiteral("could not install the update"), error);
    update([](UpdateState& s) {
        s.install = InstallState::Failed;
        s.progress.reset();
    });
}

void UpdateController::openDownloadPage()
{
    if (!m_host.openUrl)
        return;
    if (auto opened = m_host.openUrl(m_host.downloadPage); !opened)
        log::warning(QStringLiteral("could not open the download page"), opened.error());
}

} // namespace pinora
