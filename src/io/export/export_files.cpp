#include "io/export/export_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pinora {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString fileError(const QString& what, const QString& path, const QString& why)
{
    return QStringLiteral("Could not %1 %2: %3").arg(what, QDir::toNativeSeparators(path), why);
}

} // namespace

ExportFiles::ExportFiles(QString root) : m_root(QDir::cleanPath(QDir(root).absolutePath())) {}

ExportFiles::~ExportFiles()
{
    if (!m_done)
        discard();
}

QString ExportFiles::absolute(const QString& path) const
{
    return path.isEmpty() ? m_root : m_root + u'/' + path;
}

std::expected<void, QString> ExportFiles::open()
{
    const QFileInfo info(m_root);
    if (info.exists() && !info.isDir())
        return std::unexpected(
            QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(m_root)));
    if (info.exists()) {
        if (!QDir(m_root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return std::unexpected(QStringLiteral("The folder %1 is not empty; choose an empty or new folder")
                                       .arg(QDir::toNativeSeparators(m_root)));
    } else {
        // Only the last folder is made: a mistyped parent path is better refused than built.
        if (!QFileInfo(info.absolutePath()).isDir())
            return std::unexpected(
                QStringLiteral("There is no folder %1").arg(QDir::toNativeSeparators(info.absolutePath())));
        if (!QDir().mkdir(m_root))
            return std::unexpected(fileError(QStringLiteral("make"), m_root, systemError()));
        m_madeRoot = true;
    }
    if (::access(QFile::encodeName(m_root).constData(), W_OK | X_OK) != 0)
        return std::unexpected(
            QStringLiteral("The folder %1 cannot be written to").arg(QDir::toNativeSeparators(m_root)));
    return {};
}

std::expected<void, QString> ExportFiles::makeFolder(const QString& path)
{
    if (!QDir().mkdir(absolute(path)))
        return std::unexpected(fileError(QStringLiteral("make"), absolute(path), systemError()));
    m_folders << path;
    return {};
}

QString ExportFiles::tempFor(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + QStringLiteral(".pinora-export-%1.part").arg(++m_counter);
}

std::expected<void, QString> ExportFiles::write(const QString& path, const QByteArray& bytes)
{
    const QString temp = tempFor(path);
    QFile file(absolute(temp));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::unexpected(fileError(QStringLiteral("write"), absolute(path), file.errorString()));
    m_files.push_back({temp, path});
    if (file.write(bytes) != bytes.size() || !file.flush())
        return std::unexpected(fileError(QStringLiteral("write"), absolute(path), file.errorString()));
    m_bytes += bytes.size();
    return {};
}

std::expected<void, QString> ExportFiles::copy(const QString& path, const QString& source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(fileError(QStringLiteral("read"), source, in.errorString()));
    const QString temp = tempFor(path);
    QFile out(absolute(temp));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::unexpected(fileError(QStringLiteral("write"), absolute(path), out.errorString()));
    m_files.push_back({temp, path});
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::unexpected(fileError(QStringLiteral("read"), source, in.errorString()));
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return std::unexpected(fileError(QStringLiteral("write"), absolute(path), out.errorString()));
        m_bytes += n;
    }
    if (!out.flush())
        return std::unexpected(fileError(QStringLiteral("write"), absolute(path), out.errorString()));
    return {};
}

std::expected<void, QString> ExportFiles::commit()
{
    // Every byte reaches the disk before any final name points at it; one sync of the file
    // system costs far less than one per file.
    const int fd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return std::unexpected(fileError(QStringLiteral("open"), m_root, systemError()));
    const auto closeRoot = qScopeGuard([fd] { ::close(fd); });
#ifdef Q_OS_LINUX
    if (::syncfs(fd) != 0)
        return std::unexpected(fileError(QStringLiteral("sync"), m_root, systemError()));
#else
    for (const Pending& p : m_files) {
        QFile file(absolute(p.temp));
        if (!file.open(QIODevice::ReadOnly) || ::fsync(file.handle()) != 0)
            return std::unexpected(fileError(QStringLiteral("sync"), absolute(p.final), systemError()));
    }
#endif
    for (const Pending& p : m_files) {
        if (std::rename(QFile::encodeName(absolute(p.temp)).constData(),
                        QFile::encodeName(absolute(p.final)).constData()) != 0)
            return std::unexpected(fileError(QStringLiteral("name"), absolute(p.final), systemError()));
        m_renamed << p.final;
    }
    ::fsync(fd);
    m_done = true;
    return {};
}

void ExportFiles::discard()
{
    for (const Pending& p : m_files)
        QFile::remove(absolute(p.temp));
    for (const QString& path : m_renamed)
        QFile::remove(absolute(path));
    for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
        QDir().rmdir(absolute(*it));
    if (m_madeRoot)
        QDir().rmdir(m_root);
    m_files.clear();
    m_renamed.clear();
    m_folders.clear();
    m_done = true;
}

} // namespace pinora
