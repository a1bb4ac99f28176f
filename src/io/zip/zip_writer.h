#pragma once

#include "io/zip/dos_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

class QIODevice;

namespace pinora {

inline constexpr const char* zipMimeType = "application/zip";

// Writes a plain ZIP archive entry by entry onto a device, so an archive far larger than
// memory can be produced: every entry is stored (uncompressed) with a UTF-8 name, one
// timestamp for all, no extra fields, comments, data descriptors or ZIP64 records.
//
// The archive starts at the device's position when the writer is made. Once bytes of an
// entry have gone out, any failure leaves the writer failed and the device without a valid
// archive; callers writing to a file discard it (ZipFileWriter does). Every limit of a plain
// archive fails with "Backup too large for a plain ZIP": names over 65,535 bytes, more than
// 65,534 entries, entries, offsets or a directory of 0xFFFFFFFF bytes or more (readers take
// the all-ones values as ZIP64 markers).
class ZipWriter {
public:
    explicit ZipWriter(QIODevice& out, const QDateTime& moment = QDateTime::currentDateTime());

    std::expected<void, QString> addEntry(const QString& name, QByteArrayView data);
    // Copies `source` from its position to its end in bounded pieces. A seekable output gets
    // the CRC and sizes filled into the local header afterwards (the same bytes as for data
    // in memory); a sequential one needs the entry in memory first, and then a source that
    // fails to read is reported without harming the archive.
    std::expected<void, QString> addEntry(const QString& name, QIODevice& source);
    // Writes the central directory and the end record.
    std::expected<void, QString> finish();

    qint64 bytesWritten() const { return static_cast<qint64>(m_offset); }
    int entryCount() const { return static_cast<int>(m_central.size()); }

private:
    struct CentralRecord {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint32_t size = 0;
        std::uint32_t localOffset = 0;
    };

    std::expected<QByteArray, QString> checkNewEntry(const QString& name, std::uint64_t knownSize);
    std::expected<void, QString> write(QByteArrayView bytes);
    std::expected<void, QString> fail(const QString& message);

    QIODevice& m_out;
    qint64 m_start = 0;
    std::uint64_t m_offset = 0;
    DosTimestamp m_stamp;
    std::vector<CentralRecord> m_central;
    QByteArray m_chunk; // one copy buffer for every streamed entry
    std::optional<QString> m_failure;
    bool m_finished = false;
};

// One entry of an archive assembled in memory; text goes in as its UTF-8 bytes.
struct ZipEntryToWrite {
    QString name;
    QByteArray data;

    ZipEntryToWrite(QString entryName, QByteArray bytes) : name(std::move(entryName)), data(std::move(bytes))
    {
    }
    ZipEntryToWrite(QString entryName, const QString& text) : name(std::move(entryName)), data(text.toUtf8())
    {
    }
};

// The whole archive as bytes (typed zipMimeType), entries in the given order.
std::expected<QByteArray, QString> writeZip(const std::vector<ZipEntryToWrite>& entries,
                                            const QDateTime& moment = QDateTime::currentDateTime());

} // namespace pinora
