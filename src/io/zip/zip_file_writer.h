#pragma once

#include "io/zip/zip_writer.h"

#include <QSaveFile>

#include <memory>

namespace pinora {

// Streams an archive into a temporary file beside `targetPath` and renames it into place
// only on commit(), after its data reached the disk. Until then an existing file at the
// target is untouched; a failure, an early return or destruction without commit() removes
// the temporary file, so no partial archive is ever left behind.
class ZipFileWriter {
public:
    explicit ZipFileWriter(const QString& targetPath, const QDateTime& moment = QDateTime::currentDateTime());
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter&) = delete;
    ZipFileWriter& operator=(const ZipFileWriter&) = delete;

    std::expected<void, QString> open();
    std::expected<void, QString> addEntry(const QString& name, QByteArrayView data);
    std::expected<void, QString> addEntry(const QString& name, QIODevice& source);
    // Streams a file from disk as one entry. A file that cannot be opened is reported and
    // leaves the archive usable; every other failure ends the archive.
    std::expected<void, QString> addFile(const QString& name, const QString& path);
    // Finishes the archive and replaces the target with it.
    std::expected<void, QString> commit();

    QString targetPath() const { return m_file.fileName(); }
    qint64 bytesWritten() const { return m_writer ? m_writer->bytesWritten() : 0; }

private:
    std::expected<void, QString> check(std::expected<void, QString> result);

    QSaveFile m_file;
    QDateTime m_moment;
    std::unique_ptr<ZipWriter> m_writer;
    bool m_committed = false;
};

} // namespace pinora
