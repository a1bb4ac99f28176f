#include "io/zip/zip_entry.h"

#include "io/zip/crc32.h"
#include "io/zip/zip_errors.h"
#include "io/zip/zip_records.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace pinora {

using namespace zip_records;

namespace {

constexpr qint64 pieceSize = 256 * 1024;

// DEFLATE cannot expand data more than 1032 times (a 258-byte match in two bits); the slack
// covers block headers of tiny streams.
constexpr std::uint64_t maxDeflateRatio = 1032;
constexpr std::uint64_t ratioSlack = 1024;

constexpr std::uint64_t maxReservation = 64 * 1024 * 1024;

struct InflateStream {
    z_stream z{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~InflateStream()
    {
        if (ready)
            inflateEnd(&z);
    }
};

} // namespace

std::expected<QByteArray, QString> ZipEntry::read() const
{
    QByteArray bytes;
    // The directory's word is only a hint until the bytes prove it, so it reserves a little.
    const std::uint64_t expected =
        m_record.method == methodDeflated ? m_record.size : m_record.compressedSize;
    bytes.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(expected, maxReservation)));
    auto r = readPieces([&](QByteArrayView piece) -> std::expected<void, QString> {
        bytes.append(piece);
        return {};
    });
    if (!r)
        return std::unexpected(r.error());
    return bytes;
}

std::expected<void, QString> ZipEntry::readTo(QIODevice& out) const
{
    return readPieces([&](QByteArrayView piece) -> std::expected<void, QString> {
        if (out.write(piece.data(), piece.size()) != piece.size())
            return std::unexpected(QStringLiteral("Could not write ") + m_record.name + QStringLiteral(": ") +
                                   out.errorString());
        return {};
    });
}

std::expected<void, QString> ZipEntry::verify() const
{
    return readPieces([](QByteArrayView) -> std::expected<void, QString> { return {}; });
}

std::expected<void, QString> ZipEntry::readPieces(const Sink& sink) const
{
    const auto damaged = [&] { return std::unexpected(zip_errors::damagedEntry(m_record.name)); };
    // The reader has checked that the limit lies within the archive.
    const std::uint64_t limit = std::min<std::uint64_t>(m_record.dataLimit, std::uint64_t(m_source->size()));
    const std::uint64_t headerAt = m_record.localHeaderOffset;
    char header[localHeaderSize];
    if (headerAt + localHeaderSize > limit ||
        m_source->readAt(qint64(headerAt), header, localHeaderSize) != localHeaderSize ||
        get32(header) != localHeaderSignature)
        return damaged();

    // The local header's own lengths place the data: its extra field may differ from the
    // central one, and sizes may sit in a data descriptor, so those come from the directory.
    const std::uint64_t dataStart = headerAt + localHeaderSize + get16(header + 26) + get16(header + 28);
    if (dataStart > limit || m_record.compressedSize > limit - dataStart)
        return damaged();
    if (m_record.method != methodStored && m_record.method != methodDeflated)
        return std::unexpected(zip_errors::unsupportedMethod(m_record.method, m_record.name));
    if (m_record.method == methodStored && m_record.compressedSize != m_record.size)
        return damaged();

    Crc32 crc;
    const Sink checked = [&](QByteArrayView piece) {
        crc.update(piece);
        return sink(piece);
    };
    if (m_record.method == methodStored) {
        QByteArray chunk(std::min<qint64>(pieceSize, m_record.compressedSize), Qt::Uninitialized);
        qint64 at = qint64(dataStart);
        qint64 left = qint64(m_record.compressedSize);
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, chunk.size());
            if (m_source->readAt(at, chunk.data(), n) != n)
                return damaged();
            if (auto r = checked(QByteArrayView(chunk.constData(), n)); !r)
                return r;
            at += n;
            left -= n;
        }
    } else if (auto r = inflateInto(qint64(dataStart), checked); !r) {
        return r;
    }
    if (crc.value() != m_record.crc)
        return damaged();
    return {};
}

std::expected<void, QString> ZipEntry::inflateInto(qint64 dataStart, const Sink& sink) const
{
    const auto damaged = [&] { return std::unexpected(zip_errors::damagedEntry(m_record.name)); };
    const std::uint64_t limit = m_record.size;
    // No overflow: the compressed size lies within the archive.
    if (limit > m_record.compressedSize * maxDeflateRatio + ratioSlack)
        return damaged();

    InflateStream stream;
    if (!stream.ready)
        return damaged();
    z_stream& z = stream.z;
    QByteArray in(std::min<qint64>(pieceSize, std::max<qint64>(1, m_record.compressedSize)),
                  Qt::Uninitialized);
    QByteArray out(pieceSize, Qt::Uninitialized);
    qint64 at = dataStart;
    qint64 left = qint64(m_record.compressedSize);
    std::uint64_t produced = 0;
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            const qint64 n = std::min<qint64>(left, in.size());
            if (m_source->readAt(at, in.data(), n) != n)
                return damaged();
            at += n;
            left -= n;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(n);
        }
        // Room for one byte beyond the recorded size at most: that byte proves the lie, and
        // nothing past it is inflated.
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out =
            static_cast<uInt>(std::min<std::uint64_t>(std::uint64_t(out.size()), limit - produced + 1));
        // With input and room to spare inflate always progresses, so "no progress" means the
        // data ran out before the stream's final block.
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            return damaged();
        const qint64 n = qint64(z.next_out - reinterpret_cast<Bytef*>(out.data()));
        produced += static_cast<std::uint64_t>(n);
        if (produced > limit)
            return damaged();
        if (n > 0)
            if (auto r = sink(QByteArrayView(out.constData(), n)); !r)
                return r;
        if (rc == Z_STREAM_END)
            return produced == limit ? std::expected<void, QString>() : damaged();
    }
}

} // namespace pinora
