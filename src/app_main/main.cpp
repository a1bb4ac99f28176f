#include "app/front_end.h"
#include "host/app_identity.h"
#include "host/instance_lock.h"
#include "host/local_host_services.h"
#include "host/main_window.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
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

    const QString stateFile =
        QDir(host.resolveDirectory(BaseDirectory::AppConfig)).filePath(identity::windowStateFileName);
    int status = 0;
    {
        MainWindow window(stateFile);
        FrontEnd frontEnd(host, window);
        frontEnd.start();
        window.restoreAndShow();
        status = app.exec();
        // A restart leaves the loop with the window still open: keep its geometry too.
        if (window.isVisible())
            window.saveState();
    }

    if (host.restartRequested())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    return status;
}
