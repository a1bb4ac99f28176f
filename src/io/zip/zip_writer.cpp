#include "io/zip/zip_writer.h"

#include "io/zip/crc32.h"
#include "io/zip/zip_errors.h"
#include "io/zip/zip_records.h"

#include <QBuffer>
#include <QIODevice>

namespace pinora {

using namespace zip_records;

namespace {

constexpr qint64 copyChunk = 1 << 20;

// Readers take 0xFFFF entries and 0xFFFFFFFF sizes or offsets as ZIP64 markers, so the largest
// plain archive stops one short of each.
constexpr std::uint64_t maxEntries = zip64Count - 1;
constexpr std::uint64_t maxValue = zip64Value - 1;

// One piece of `source`; 0 only at its end. A pipe that has nothing yet is waited for.
qint64 readPiece(QIODevice& source, QByteArray& chunk)
{
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n != 0 || !source.isSequential() || !source.waitForReadyRead(-1))
            return n;
    }
}

QByteArray localHeader(const QByteArray& name, std::uint32_t crc, std::uint32_t size, DosTimestamp stamp)
{
    QByteArray h;
    h.reserve(localHeaderSize + name.size());
    put32(h, localHeaderSignature);
    put16(h, versionNeeded);
    put16(h, utf8NameFlag);
    put16(h, methodStored);
    put16(h, stamp.time);
    put16(h, stamp.date);
    h.append(crcAndSizes(crc, size));
    put16(h, static_cast<std::uint16_t>(name.size()));
    put16(h, 0); // extra field length
    h.append(name);
    return h;
}

QByteArray centralHeader(const QByteArray& name, std::uint32_t crc, std::uint32_t size, std::uint32_t offset,
                         DosTimestamp stamp)
{
    QByteArray h;
    h.reserve(centralHeaderSize + name.size());
    put32(h, centralHeaderSignature);
    put16(h, versionMadeBy);
    put16(h, versionNeeded);
    put16(h, utf8NameFlag);
    put16(h, methodStored);
    put16(h, stamp.time);
    put16(h, stamp.date);
    put32(h, crc);
    put32(h, size);
    put32(h, size);
    put16(h, static_cast<std::uint16_t>(name.size()));
    put16(h, 0); // extra field length
    put16(h, 0); // comment length
    put16(h, 0); // disk number start
    put16(h, 0); // internal attributes
    put32(h, 0); // external attributes
    put32(h, offset);
    h.append(name);
    return h;
}

QByteArray endRecord(std::uint16_t count, std::uint32_t directorySize, std::uint32_t directoryOffset)
{
    QByteArray e;
    e.reserve(endRecordSize);
    put32(e, endRecordSignature);
    put16(e, 0); // this disk
    put16(e, 0); // disk of the directory
    put16(e, count);
    put16(e, count);
    put32(e, directorySize);
    put32(e, directoryOffset);
    put16(e, 0); // comment length
    return e;
}

} // namespace

ZipWriter::ZipWriter(QIODevice& out, const QDateTime& moment)
    : m_out(out), m_start(out.isSequential() ? 0 : out.pos()), m_stamp(toDosTimestamp(moment))
{
}

std::expected<void, QString> ZipWriter::fail(const QString& message)
{
    m_failure = message;
    return std::unexpected(message);
}

std::expected<void, QString> ZipWriter::write(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    if (m_out.write(bytes.data(), bytes.size()) != bytes.size())
        return fail(QStringLiteral("Could not write the archive: ") + m_out.errorString());
    m_offset += static_cast<std::uint64_t>(bytes.size());
    return {};
}

std::expected<QByteArray, QString> ZipWriter::checkNewEntry(const QString& name, std::uint64_t knownSize)
{
    if (m_failure)
        return std::unexpected(*m_failure);
    if (m_finished)
        return std::unexpected(QStringLiteral("The archive is already finished"));
    QByteArray encoded = name.toUtf8();
    if (encoded.size() > 0xFFFF || m_central.size() >= maxEntries || knownSize > maxValue ||
        m_offset > maxValue) {
        m_failure = zip_errors::tooLarge();
        return std::unexpected(*m_failure);
    }
    return encoded;
}

std::expected<void, QString> ZipWriter::addEntry(const QString& name, QByteArrayView data)
{
    auto encoded = checkNewEntry(name, static_cast<std::uint64_t>(data.size()));
    if (!encoded)
        return std::unexpected(encoded.error());
    const auto crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto offset = static_cast<std::uint32_t>(m_offset);
    if (auto r = write(localHeader(*encoded, crc, size, m_stamp)); !r)
        return r;
    if (auto r = write(data); !r)
        return r;
    m_central.push_back({std::move(*encoded), crc, size, offset});
    return {};
}

std::expected<void, QString> ZipWriter::addEntry(const QString& name, QIODevice& source)
{
    const std::uint64_t knownSize =
        source.isSequential() ? 0
                              : static_cast<std::uint64_t>(std::max<qint64>(0, source.size() - source.pos()));
    auto encoded = checkNewEntry(name, knownSize);
    if (!encoded)
        return std::unexpected(encoded.error());
    const auto readError = [&] {
        return fail(QStringLiteral("Could not read ") + name + QStringLiteral(": ") + source.errorString());
    };

    if (m_chunk.isEmpty())
        m_chunk.resize(copyChunk);
    QByteArray& chunk = m_chunk;
    if (m_out.isSequential()) {
        QByteArray whole;
        for (;;) {
            const qint64 n = readPiece(source, chunk);
            if (n < 0) // nothing is written yet, so the archive stays good
                return std::unexpected(QStringLiteral("Could not read ") + name + QStringLiteral(": ") +
                                       source.errorString());
            if (n == 0)
                break;
            if (static_cast<std::uint64_t>(whole.size() + n) > maxValue)
                return fail(zip_errors::tooLarge());
            whole.append(chunk.constData(), n);
        }
        return addEntry(name, QByteArrayView(whole));
    }

    const auto offset = m_offset;
    if (auto r = write(localHeader(*encoded, 0, 0, m_stamp)); !r)
        return r;
    Crc32 crc;
    std::uint64_t size = 0;
    for (;;) {
        const qint64 n = readPiece(source, chunk);
        if (n < 0)
            return readError();
        if (n == 0)
            break;
        size += static_cast<std::uint64_t>(n);
        if (size > maxValue)
            return fail(zip_errors::tooLarge());
        const QByteArrayView piece(chunk.constData(), n);
        crc.update(piece);
        if (auto r = write(piece); !r)
            return r;
    }

    const qint64 end = m_out.pos();
    if (!m_out.seek(m_start + static_cast<qint64>(offset) + localCrcOffset) ||
        m_out.write(crcAndSizes(crc.value(), static_cast<std::uint32_t>(size))) != 12 || !m_out.seek(end))
        return fail(QStringLiteral("Could not write the archive: ") + m_out.errorString());
    m_central.push_back({std::move(*encoded), crc.value(), static_cast<std::uint32_t>(size),
                         static_cast<std::uint32_t>(offset)});
    return {};
}

std::expected<void, QString> ZipWriter::finish()
{
    if (m_failure)
        return std::unexpected(*m_failure);
    if (m_finished)
        return {};
    const std::uint64_t directoryOffset = m_offset;
    std::uint64_t directorySize = 0;
    for (const auto& c : m_central)
        directorySize += static_cast<std::uint64_t>(centralHeaderSize + c.name.size());
    if (directoryOffset > maxValue || directorySize > maxValue)
        return fail(zip_errors::tooLarge());

    QByteArray batch;
    for (const auto& c : m_central) {
        batch.append(centralHeader(c.name, c.crc, c.size, c.localOffset, m_stamp));
        if (batch.size() >= copyChunk) {
            if (auto r = write(batch); !r)
                return r;
            batch.clear();
        }
    }
    batch.append(endRecord(static_cast<std::uint16_t>(m_central.size()),
                           static_cast<std::uint32_t>(directorySize),
                           static_cast<std::uint32_t>(directoryOffset)));
    if (auto r = write(batch); !r)
        return r;
    m_finished = true;
    return {};
}

std::expected<QByteArray, QString> writeZip(const std::vector<ZipEntryToWrite>& entries,
                                            const QDateTime& moment)
{
    qint64 total = endRecordSize;
    for (const auto& e : entries)
        total += localHeaderSize + centralHeaderSize + 2 * e.name.size() + e.data.size();
    QByteArray bytes;
    bytes.reserve(total);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ZipWriter writer(buffer, moment);
    for (const auto& e : entries)
        if (auto r = writer.addEntry(e.name, QByteArrayView(e.data)); !r)
            return std::unexpected(r.error());
    if (auto r = writer.finish(); !r)
        return std::unexpected(r.error());
    buffer.close();
    return bytes;
}

} // namespace pinora
