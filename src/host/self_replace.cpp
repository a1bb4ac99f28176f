#include "host/self_replace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace pinora::self_replace {

namespace {

const QString stagingPrefix = QStringLiteral(".pinora-update-");

std::unexpected<QString> refuse(const QString& why)
{
    return std::unexpected(why);
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString replacedFolder(const QString& installRoot)
{
    const QFileInfo root(installRoot);
    return root.dir().filePath(QLatin1Char('.') + root.fileName() + QStringLiteral("-replaced"));
}

HostResult<QString> installRoot(const QString& executableDir)
{
    const QFileInfo bin(QFileInfo(executableDir).canonicalFilePath());
    if (bin.fileName() != QLatin1String("bin") ||
        !isExecutableFile(bin.absoluteFilePath() + QStringLiteral("/pinora")))
        return refuse(QStringLiteral("this copy of Pinora was not installed from the release archive"));
    const QString root = bin.dir().absolutePath();
    if (root == QLatin1String("/usr") || root.startsWith(QLatin1String("/usr/")) ||
        root == QLatin1String("/"))
        return refuse(
            QStringLiteral("Pinora was installed by the system's package manager; update it from there"));
    const QFileInfo rootInfo(root);
    const QFileInfo parent(rootInfo.dir().absolutePath());
    if (rootInfo.ownerId() != ::getuid() || !rootInfo.isWritable() || !parent.isWritable())
        return refuse(QStringLiteral("Pinora cannot replace itself in %1: the folder is not yours to change")
                          .arg(root));
    return root;
}

HostResult<QString> makeStagingFolder(const QString& installRoot)
{
    QTemporaryDir dir(QFileInfo(installRoot).dir().filePath(stagingPrefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid())
        return refuse(QStringLiteral("could not make a folder for the update: %1").arg(dir.errorString()));
    dir.setAutoRemove(false);
    return dir.path();
}

HostResult<QString> unpackedRelease(const QString& unpackedFolder)
{
    const QDir dir(unpackedFolder);
    QString top = unpackedFolder;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (entries.size() == 1 && QFileInfo(dir.filePath(entries.front())).isDir())
        top = dir.filePath(entries.front());
    if (!isExecutableFile(top + QStringLiteral("/bin/pinora")))
        return refuse(QStringLiteral("the release holds no bin/pinora"));
    return top;
}

HostResult<void> swapIn(const QString& releaseFolder, const QString& installRoot)
{
    const QString old = replacedFolder(installRoot);
    if (QFileInfo::exists(old) && !QDir(old).removeRecursively())
        return refuse(QStringLiteral("could not remove %1 from an earlier update").arg(old));
    if (::rename(QFile::encodeName(installRoot).constData(), QFile::encodeName(old).constData()) != 0)
        return refuse(
            QStringLiteral("could not move the running install aside: %1").arg(qt_error_string(errno)));
    if (::rename(QFile::encodeName(releaseFolder).constData(), QFile::encodeName(installRoot).constData()) !=
        0) {
        const QString error = qt_error_string(errno);
        ::rename(QFile::encodeName(old).constData(), QFile::encodeName(installRoot).constData());
        return refuse(QStringLiteral("could not move the new release in place: %1").arg(error));
    }
    return {};
}

void removeLeftovers(const QString& installRoot)
{
    if (const QString old = replacedFolder(installRoot); QFileInfo::exists(old))
        QDir(old).removeRecursively();
}

} // namespace pinora::self_replace
