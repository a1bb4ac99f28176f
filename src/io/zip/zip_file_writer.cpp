#include "io/zip/zip_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pinora {

namespace {

// The renamed entry must survive a power cut as well as the data QSaveFile already synced.
void syncFolderOf(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

// FAT file systems hold no file of 4 GiB or more, whatever the archive's own format allows.
std::optional<qint64> fileSizeLimitAt(const QString& path)
{
    const QByteArray type = QStorageInfo(QFileInfo(path).absolutePath()).fileSystemType().toLower();
    for (const char* fat : {"vfat", "msdos", "fat", "fat32", "umsdos"})
        if (type == fat)
            return qint64(0xFFFFFFFF);
    return std::nullopt;
}

} // namespace

ZipFileWriter::ZipFileWriter(const QString& targetPath, const QDateTime& moment)
    : m_file(targetPath), m_moment(moment)
{
    // Writing in place would leave a half archive behind on failure.
    m_file.setDirectWriteFallback(false);
}

ZipFileWriter::~ZipFileWriter()
{
    if (!m_committed && m_file.isOpen())
        m_file.cancelWriting();
}

std::expected<void, QString> ZipFileWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("Could not write ") + m_file.fileName() + QStringLiteral(": ") +
                               m_file.errorString());
    m_writer = std::make_unique<ZipWriter>(m_file, m_moment);
    if (const auto limit = fileSizeLimitAt(m_file.fileName()))
        m_writer->setSizeLimit(*limit);
    return {};
}

std::expected<void, QString> ZipFileWriter::check(std::expected<void, QString> result)
{
    if (!result)
        m_file.cancelWriting();
    return result;
}

std::expected<void, QString> ZipFileWriter::addEntry(const QString& name, QByteArrayView data)
{
    if (!m_writer)
        return std::unexpected(QStringLiteral("The archive file is not open"));
    return check(m_writer->addEntry(name, data));
}

std::expected<void, QString> ZipFileWriter::addEntry(const QString& name, QIODevice& source)
{
    if (!m_writer)
        return std::unexpected(QStringLiteral("The archive file is not open"));
    return check(m_writer->addEntry(name, source));
}

std::expected<void, QString> ZipFileWriter::addFile(const QString& name, const QString& path)
{
    if (!m_writer)
        return std::unexpected(QStringLiteral("The archive file is not open"));
    QFile source(path);
    // Nothing is written yet, so the archive stays good and the caller may go on without it.
    if (!source.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("Could not read ") + path + QStringLiteral(": ") +
                               source.errorString());
    return check(m_writer->addEntry(name, source));
}

std::expected<void, QString> ZipFileWriter::commit()
{
    if (!m_writer)
        return std::unexpected(QStringLiteral("The archive file is not open"));
    if (auto r = check(m_writer->finish()); !r)
        return r;
    if (!m_file.commit())
        return std::unexpected(QStringLiteral("Could not write ") + m_file.fileName() + QStringLiteral(": ") +
                               m_file.errorString());
    m_committed = true;
    syncFolderOf(m_file.fileName());
    return {};
}

} // namespace pinora
