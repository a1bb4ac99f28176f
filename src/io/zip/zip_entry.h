#pragma once

#include "io/zip/zip_source.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

class QIODevice;

namespace pinora {

// One entry of an archive's central directory. Only the directory has been read; the bytes
// are read, and inflated when deflated, each time they are asked for.
class ZipEntry {
public:
    struct Record {
        QString name;
        std::uint64_t size = 0;           // uncompressed, as the central directory says
        std::uint64_t compressedSize = 0; // bytes of data in the archive
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t localHeaderOffset = 0;
        // Where the next entry's local header or the directory begins: the entry's header and
        // data must end before it, so no two entries share bytes.
        std::uint64_t dataLimit = 0;
    };

    ZipEntry(std::shared_ptr<const ZipSource> source, Record record)
        : m_source(std::move(source)), m_record(std::move(record))
    {
    }

    const QString& name() const { return m_record.name; }
    std::uint64_t size() const { return m_record.size; }
    std::uint64_t compressedSize() const { return m_record.compressedSize; }
    std::uint16_t method() const { return m_record.method; }

    // The entry's bytes. Stored (0) and deflated (8) entries are read; any other method fails
    // with its number. Bytes that disagree with the directory (a local header that is not
    // one, data past the archive's end or into another entry, a broken DEFLATE stream, an
    // inflated length other than the recorded size, a recorded size no DEFLATE stream of that
    // length can reach, a wrong CRC-32) fail as a damaged entry, so neither garbage nor an
    // inflate bomb gets through. Inflating stops at the first byte beyond the recorded size.
    std::expected<QByteArray, QString> read() const;
    // As read(), written to `out` in bounded pieces. On failure `out` may hold part of the
    // bytes: callers write to a temporary file and discard it.
    std::expected<void, QString> readTo(QIODevice& out) const;

    using Sink = std::function<std::expected<void, QString>(QByteArrayView)>;
    std::expected<void, QString> readPieces(const Sink& sink) const;
    // Reads the whole entry for its checks alone, keeping nothing.
    std::expected<void, QString> verify() const;

private:
    std::expected<void, QString> inflateInto(qint64 dataStart, const Sink& sink) const;

    std::shared_ptr<const ZipSource> m_source;
    Record m_record;
};

} // namespace pinora
