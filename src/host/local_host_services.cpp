#include "host/local_host_services.h"

#include "host/app_identity.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pinora {
namespace {

QString forbidden(const QString& path)
{
    return QStringLiteral("forbidden path: %1").arg(path);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool fsyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes all of bytes to fd. QFile reports a short write on a full disk as "Unknown error";
// here the system's own reason comes back (empty on success).
QString writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errnoText();
        if (n == 0)
            return QString::fromLocal8Bit(std::strerror(ENOSPC));
        p += n;
        left -= n;
    }
    return {};
}

bool isInside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

QString standardDirectory(BaseDirectory base)
{
    auto join = [](QStandardPaths::StandardLocation loc) {
        return QDir(QStandardPaths::writableLocation(loc)).filePath(identity::identifier);
    };
    switch (base) {
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
        return join(QStandardPaths::GenericDataLocation);
    case BaseDirectory::AppConfig:
        return join(QStandardPaths::GenericConfigLocation);
    case BaseDirectory::AppCache:
        return join(QStandardPaths::GenericCacheLocation);
    case BaseDirectory::AppLog:
#ifdef Q_OS_MACOS
        return QDir(QDir::homePath() + QStringLiteral("/Library/Logs")).filePath(identity::identifier);
#else
        return QDir(join(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("logs"));
#endif
    }
    return {};
}

QString resolvedPath(const QString& absolutePath)
{
    QString clean = QDir::cleanPath(absolutePath);
    QString existing = clean;
    QStringList rest;
    // Walk up to the deepest part that exists; canonicalising it resolves every symlink on
    // the way, including a dangling one we could otherwise be tricked through.
    while (!existing.isEmpty()) {
        QFileInfo info(existing);
        if (info.exists() || info.isSymLink())
            break;
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        rest.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty()) {
        // A dangling symlink: follow it by hand so its target is what gets checked.
        const QFileInfo info(existing);
        canonical = info.isSymLink() ? resolvedPath(info.symLinkTarget()) : existing;
    }
    for (const auto& part : rest)
        canonical = QDir(canonical).filePath(part);
    return QDir::cleanPath(canonical);
}

LocalHostServices::LocalHostServices(std::map<BaseDirectory, QString> roots, Launcher launcher)
    : m_roots(std::move(roots)), m_launcher(std::move(launcher))
{
    for (auto base : {BaseDirectory::AppData, BaseDirectory::AppLocalData, BaseDirectory::AppConfig,
                      BaseDirectory::AppCache, BaseDirectory::AppLog})
        if (!m_roots.contains(base))
            m_roots.emplace(base, standardDirectory(base));
    if (!m_launcher)
        m_launcher = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString LocalHostServices::root(BaseDirectory base) const
{
    auto it = m_roots.find(base);
    return it == m_roots.end() ? QString() : it->second;
}

QString LocalHostServices::resolveDirectory(BaseDirectory base) const
{
    return root(base);
}

HostResult<QString> LocalHostServices::checkedPath(const QString& path, BaseDirectory base) const
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir(root(base)).filePath(path);
    const QString resolved = resolvedPath(absolute);
    for (const auto& [_, dir] : m_roots)
        if (isInside(resolved, resolvedPath(dir)))
            return resolved;
    std::lock_guard lock(m_grantMutex);
    if (m_granted.contains(resolved))
        return resolved;
    return std::unexpected(forbidden(path));
}

void LocalHostServices::grantPath(const QString& absolutePath)
{
    const QString resolved = resolvedPath(absolutePath);
    std::lock_guard lock(m_grantMutex);
    m_granted.insert(resolved);
}

HostResult<bool> LocalHostServices::exists(const QString& path, BaseDirectory base)
{
    auto p = checkedPath(path, base);
    if (!p)
        return std::unexpected(p.error());
    return QFileInfo::exists(*p);
}

HostResult<void> LocalHostServices::mkdir(const QString& path, bool recursive, BaseDirectory base)
{
    auto p = checkedPath(path, base);
    if (!p)
        return std::unexpected(p.error());
    if (QFileInfo(*p).isDir())
        return {};
    const bool ok = recursive ? QDir().mkpath(*p) : QDir().mkdir(*p);
    if (!ok)
        return std::unexpected(QStringLiteral("could not create directory %1").arg(*p));
    return {};
}

HostResult<QByteArray> LocalHostServices::readFile(const QString& path, BaseDirectory base)
{
    auto p = checkedPath(path, base);
    if (!p)
        return std::unexpected(p.error());
    QFile f(*p);
    if (!f.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("could not read %1: %2").arg(*p, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::unexpected(QStringLiteral("could not read %1: %2").arg(*p, f.errorString()));
    return bytes;
}

HostResult<QString> LocalHostServices::readTextFile(const QString& path, BaseDirectory base)
{
    auto bytes = readFile(path, base);
    if (!bytes)
        return std::unexpected(bytes.error());
    return QString::fromUtf8(*bytes);
}

HostResult<void> LocalHostServices::writeFile(const QString& path, const QByteArray& bytes,
                                              BaseDirectory base)
{
    auto p = checkedPath(path, base);
    if (!p)
        return std::unexpected(p.error());
    QFile f(*p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return std::unexpected(QStringLiteral("could not open %1: %2").arg(*p, f.errorString()));
    if (const QString error = writeAll(f.handle(), bytes); !error.isEmpty())
        return std::unexpected(QStringLiteral("could not write %1: %2").arg(*p, error));
    if (::fsync(f.handle()) != 0)
        return std::unexpected(QStringLiteral("could not sync %1: %2").arg(*p, errnoText()));
    return {};
}

HostResult<void> LocalHostServices::writeTextFile(const QString& path, const QString& text,
                                                  BaseDirectory base)
{
    return writeFile(path, text.toUtf8(), base);
}

HostResult<void> LocalHostServices::rename(const QString& from, const QString& to, BaseDirectory base)
{
    auto src = checkedPath(from, base);
    if (!src)
        return std::unexpected(src.error());
    auto dst = checkedPath(to, base);
    if (!dst)
        return std::unexpected(dst.error());
    // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(*src).constData(), QFile::encodeName(*dst).constData()) != 0)
        return std::unexpected(QStringLiteral("could not rename %1 to %2: %3").arg(*src, *dst, errnoText()));
    // The new directory entry must survive a power cut as well as the file's data.
    fsyncPath(QFileInfo(*dst).absolutePath(), O_RDONLY | O_DIRECTORY);
    return {};
}

HostResult<void> LocalHostServices::remove(const QString& path, BaseDirectory base)
{
    auto p = checkedPath(path, base);
    if (!p)
        return std::unexpected(p.error());
    QFileInfo info(*p);
    const bool ok = info.isDir() && !info.isSymLink() ? QDir(*p).removeRecursively() : QFile::remove(*p);
    if (!ok)
        return std::unexpected(QStringLiteral("could not remove %1").arg(*p));
    return {};
}

HostResult<std::vector<DirEntry>> LocalHostServices::readDir(const QString& path, BaseDirectory base)
{
    auto p = checkedPath(path, base);
    if (!p)
        return std::unexpected(p.error());
    QDir dir(*p);
    if (!dir.exists())
        return std::unexpected(QStringLiteral("could not read directory %1").arg(*p));
    std::vector<DirEntry> entries;
    const auto infos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    entries.reserve(static_cast<size_t>(infos.size()));
    for (const auto& info : infos)
        entries.push_back({info.fileName(), info.isFile() && !info.isSymLink(),
                           info.isDir() && !info.isSymLink(), info.isSymLink()});
    return entries;
}

HostResult<void> LocalHostServices::openUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    static const QStringList allowed = {QStringLiteral("mailto"), QStringLiteral("tel"),
                                        QStringLiteral("http"), QStringLiteral("https")};
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || !allowed.contains(scheme) ||
        ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && parsed.host().isEmpty()))
        return std::unexpected(QStringLiteral("not allowed to open url: %1").arg(url));
    if (!m_launcher(parsed))
        return std::unexpected(QStringLiteral("could not open url: %1").arg(url));
    return {};
}

HostResult<void> LocalHostServices::openPath(const QString& path)
{
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir(root(BaseDirectory::AppData)).filePath(path);
    const QString resolved = resolvedPath(absolute);
    const QString dataRoot = resolvedPath(root(BaseDirectory::AppData));
    // Only files below the data folder; never the folder itself.
    if (resolved == dataRoot || !isInside(resolved, dataRoot))
        return std::unexpected(QStringLiteral("not allowed to open path: %1").arg(path));
    if (!QFileInfo::exists(resolved))
        return std::unexpected(QStringLiteral("no such file: %1").arg(path));
    if (!m_launcher(QUrl::fromLocalFile(resolved)))
        return std::unexpected(QStringLiteral("could not open path: %1").arg(path));
    return {};
}

std::optional<QString> LocalHostServices::saveDialog(const SaveDialogOptions& options)
{
    QString filter;
    if (!options.filterExtensions.isEmpty()) {
        QStringList globs;
        for (const auto& ext : options.filterExtensions)
            globs << QStringLiteral("*.") + ext;
        filter = QStringLiteral("%1 (%2)").arg(options.filterName, globs.join(QLatin1Char(' ')));
    }
    QString start = options.defaultPath;
    if (!start.isEmpty() && !QDir::isAbsolutePath(start))
        start = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(start);
    const QString chosen = QFileDialog::getSaveFileName(nullptr, options.title, start, filter);
    if (chosen.isEmpty())
        return std::nullopt;
    grantPath(chosen);
    return chosen;
}

HostResult<void> LocalHostServices::restart()
{
    m_restartRequested = true;
    // Leave the event loop; the host starts a new process once this one has cleaned up.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    return {};
}

HostResult<void> LocalHostServices::exit(int)
{
    return std::unexpected(QStringLiteral("process exit is not allowed"));
}

QString LocalHostServices::appVersion() const
{
    return identity::version;
}

} // namespace pinora
