#include "app/front_end.h"
#include "host/app_identity.h"
#include "host/http_service.h"
#include "host/instance_lock.h"
#include "host/local_host_services.h"
#include "host/main_window.h"
#include "host/network_updater.h"
#include "host/self_replace.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QProcess>

#include <cstdio>

using namespace pinora;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(identity::productName);
    QApplication::setApplicationDisplayName(identity::productName);
    QApplication::setApplicationVersion(identity::version);
    QApplication::setDesktopFileName(identity::identifier);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pinora.svg")));

    // Requests go through the system's proxy settings, as in any desktop application (on
    // Linux http_proxy, https_proxy and no_proxy); local addresses stay refused all the same.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    LocalHostServices host;

    // One Pinora per data folder; a second one leaves every file alone.
    auto lock = InstanceLock::acquire(host.resolveDirectory(BaseDirectory::AppData));
    if (!lock) {
        std::fprintf(stderr, "%s\n", qPrintable(lock.error()));
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            QMessageBox::information(nullptr, identity::productName, lock.error());
        return 1;
    }

    // Updates: where the release manifest lives and the key releases must be signed with
    // are build settings.
    NetworkHttpService http;
    UpdaterConfig updaterConfig;
    updaterConfig.manifestUrl = QStringLiteral(PINORA_UPDATE_MANIFEST_URL);
    updaterConfig.publicKey = QStringLiteral(PINORA_UPDATE_PUBLIC_KEY);
    updaterConfig.currentVersion = host.appVersion();
    NetworkUpdater updater(updaterConfig);
    // An update swapped in earlier has started: the install it replaced can go.
    if (auto root = self_replace::installRoot(QCoreApplication::applicationDirPath()))
        self_replace::removeLeftovers(*root);

    const QString stateFile =
        QDir(host.resolveDirectory(BaseDirectory::AppConfig)).filePath(identity::windowStateFileName);
    int status = 0;
    {
        MainWindow window(stateFile);
        FrontEnd frontEnd(host, window);
        UpdateHost updates;
        updates.http = &http;
        updates.updater = &updater;
        updates.manifestUrl = QStringLiteral(PINORA_UPDATE_MANIFEST_URL);
        updates.downloadPage = QStringLiteral(PINORA_DOWNLOAD_PAGE_URL);
        frontEnd.setUpdateHost(std::move(updates));
        frontEnd.start();
        window.restoreAndShow();
        status = app.exec();
        // A restart leaves the loop with the window still open: keep its geometry too.
        if (window.isVisible())
            window.saveState();
    }

    // After an update the running executable has moved aside: start the one now in its place.
    if (host.restartRequested()) {
        const QString next = updater.relaunchPath().isEmpty() ? QCoreApplication::applicationFilePath()
                                                              : updater.relaunchPath();
        QProcess::startDetached(next, QCoreApplication::arguments().mid(1));
    }
    return status;
}
