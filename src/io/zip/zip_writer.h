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

// Writes a ZIP archive entry by entry onto a device, so an archive far larger than memory can
// be produced: every entry is stored (uncompressed) with a UTF-8 name and one timestamp for
// all. An archive within the plain limits has no extra fields, comments, data descriptors or
// ZIP64 records. Past a limit (an entry, offset or directory over 0xFFFFFFFE bytes, or more
// than 65,534 entries) the values that do not fit move into ZIP64 extra fields and the ZIP64
// end record and locator, leaving the all-ones markers in the plain fields.
//
// The archive starts at the device's position when the writer is made. Once bytes of an
// entry have gone out, any failure leaves the writer failed and the device without a valid
// archive; callers writing to a file discard it (ZipFileWriter does). "Backup too large for a
// plain ZIP" remains for a name over 65,535 bytes and for an archive beyond the size limit of
// the file system that receives it (setSizeLimit).
class ZipWriter {
public:
    explicit ZipWriter(QIODevice& out, const QDateTime& moment = QDateTime::currentDateTime());

    std::expected<void, QString> addEntry(const QString& name, QByteArrayView data);
    // Copies `source` from its position to its end in bounded pieces. When the source's size
    // is known and the output seekable, the CRC and sizes are filled into the local header
    // afterwards (the same bytes as for data in memory). Otherwise up to gatherLimit bytes
    // are gathered first: an entry that ends within them is written as from memory, and a
    // source that fails to read meanwhile is reported without harming the archive. A longer
    // one is streamed with ZIP64 sizes, filled in afterwards on a seekable output and in a
    // data descriptor after the data on a sequential one.
    std::expected<void, QString> addEntry(const QString& name, QIODevice& source);
    // Writes the central directory and the end record(s).
    std::expected<void, QString> finish();

    // The most bytes the archive may take; beyond it the writer fails as too large.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = static_cast<std::uint64_t>(bytes); }

    qint64 bytesWritten() const { return static_cast<qint64>(m_offset); }
    int entryCount() const { return static_cast<int>(m_central.size()); }

    static constexpr qint64 gatherLimit = 64 * 1024 * 1024;

private:
    struct CentralRecord {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t localOffset = 0;
        bool zip64Local = false; // the local header carries ZIP64 sizes
        bool descriptor = false; // sizes follow the data
    };
    enum class LocalForm { plain, zip64, streamed };

    std::expected<QByteArray, QString> checkNewEntry(const QString& name);
    std::expected<void, QString> write(QByteArrayView bytes);
    std::expected<void, QString> fail(const QString& message);
    std::expected<void, QString> streamEntry(QByteArray name, QIODevice& source, LocalForm form,
                                             QByteArrayView gathered);

    QIODevice& m_out;
    qint64 m_start = 0;
    std::uint64_t m_offset = 0;
    std::uint64_t m_sizeLimit = ~std::uint64_t(0);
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
