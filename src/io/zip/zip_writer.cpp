/*
 * Writes an archive of stored, uncompressed entries to a QIODevice. Each addEntry writes a local
 * header and the data, and keeps what the central directory needs in m_central; finish() then
 * writes all central headers and the end record, adding ZIP64 end records when a count, size or
 * offset outgrows its plain field. A device entry read from a seekable source into a seekable
 * output gets a header with zeros that is patched by seeking back; otherwise the data is gathered
 * in memory up to gatherLimit, and a longer source is streamed with a ZIP64 header patched later
 * or, on a sequential output, with a data descriptor after the data. Once a write fails, its
 * message stays in m_failure and every later addEntry or finish returns it. writeZip builds a
 * whole archive in memory.
 */
#include "io/zip/zip_writer.h"

#include "io/zip/crc32.h"
#include "io/zip/zip_errors.h"
#include "io/zip/zip_records.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>

namespace pinora {

using namespace zip_records;

namespace {

// 1 MiB: the read buffer for device entries and the batch size for central headers in finish().
constexpr qint64 copyChunk = 1 << 20;

// One piece of `source`; 0 only at its end. A pipe that has nothing yet is waited for.
qint64 readPiece(QIODevice& source, QByteArray& chunk)
{
    // On a sequential device, 0 can mean nothing has arrived yet, so waitForReadyRead(-1) blocks
    // with no timeout; 0 from a random-access device, or from a pipe whose wait fails, is its end.
    // A negative result is passed back as is.
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n != 0 || !source.isSequential() || !source.waitForReadyRead(-1))
            return n;
    }
}

QString readFailure(const QString& name, const QIODevice& source)
{
    return QStringLiteral("Could not read ") + name + QStringLiteral(": ") + source.errorString();
}

// The local header of a stored entry. A ZIP64 one keeps both sizes in its extra field (all
// ones in the plain fields); a streamed one has them in a data descriptor after the data and
// zeros in the header, in the ZIP64 form so the descriptor's sizes take 8 bytes.
QByteArray localHeader(const QByteArray& name, std::uint32_t crc, std::uint64_t size, DosTimestamp stamp,
                       bool zip64, bool descriptor)
{
    QByteArray h;
    h.reserve(localHeaderSize + name.size() + zip64LocalExtraSize);
    put32(h, localHeaderSignature);
    put16(h, zip64 ? versionZip64 : versionNeeded);
    put16(h, descriptor ? utf8NameFlag | dataDescriptorFlag : utf8NameFlag);
    put16(h, methodStored);
    put16(h, stamp.time);
    put16(h, stamp.date);
    // With a descriptor the CRC stays 0 here, and readers take it from the descriptor.
    put32(h, descriptor ? 0 : crc);
    put32(h, zip64 ? zip64Value : static_cast<std::uint32_t>(size));
    put32(h, zip64 ? zip64Value : static_cast<std::uint32_t>(size));
    put16(h, static_cast<std::uint16_t>(name.size()));
    put16(h, zip64 ? zip64LocalExtraSize : 0);
    h.append(name);
    // The extra field is 20 bytes: tag, a length of 16, and two 8-byte sizes, which are 0 when
    // they follow in a descriptor.
    if (zip64) {
        put16(h, zip64ExtraTag);
        put16(h, zip64LocalExtraSize - 4);
        put64(h, descriptor ? 0 : size);
        put64(h, descriptor ? 0 : size);
    }
    return h;
}

// Only the values that do not fit their plain fields go into the ZIP64 extra field, in the
// order the format fixes: uncompressed size, compressed size, local header offset.
QByteArray centralHeader(const QByteArray& name, std::uint32_t crc, std::uint64_t size, std::uint64_t offset,
                         bool zip64Local, bool descriptor, DosTimestamp stamp)
{
    // Stored entries have equal compressed and uncompressed sizes, so both go in. For a 5 GiB
    // entry at offset 100, the extra is 16 bytes of sizes plus the 4-byte tag and length; both
    // size fields become 0xFFFFFFFF and the offset stays plain.
    QByteArray extra;
    if (size > maxPlainValue) {
        put64(extra, size);
        put64(extra, size);
    }
    if (offset > maxPlainValue)
        put64(extra, offset);
    if (!extra.isEmpty()) {
        QByteArray tagged;
        put16(tagged, zip64ExtraTag);
        put16(tagged, static_cast<std::uint16_t>(extra.size()));
        extra.prepend(tagged);
    }
    // Version 45 also whenever the local header used the ZIP64 form, even if the final sizes fit.
    const std::uint16_t version = zip64Local || !extra.isEmpty() ? versionZip64 : versionNeeded;
    QByteArray h;
    h.reserve(centralHeaderSize + name.size() + extra.size());
    put32(h, centralHeaderSignature);
    put16(h, version == versionZip64 ? versionZip64 : versionMadeBy);
    put16(h, version);
    put16(h, descriptor ? utf8NameFlag | dataDescriptorFlag : utf8NameFlag);
    put16(h, methodStored);
    put16(h, stamp.time);
    put16(h, stamp.date);
    put32(h, crc);
    put32(h, plainOrMarker(size));
    put32(h, plainOrMarker(size));
    put16(h, static_cast<std::uint16_t>(name.size()));
    put16(h, static_cast<std::uint16_t>(extra.size()));
    put16(h, 0); // comment length
    put16(h, 0); // disk number start
    put16(h, 0); // internal attributes
    put32(h, 0); // external attributes
    put32(h, plainOrMarker(offset));
    h.append(name);
    h.append(extra);
    return h;
}

QByteArray zip64EndRecords(std::uint64_t count, std::uint64_t directorySize, std::uint64_t directoryOffset,
                           std::uint64_t recordOffset)
{
    QByteArray e;
    e.reserve(zip64EndRecordSize + zip64LocatorSize);
    put32(e, zip64EndRecordSignature);
    // 56 - 12 = 44: the signature and this 8-byte field are not counted.
    put64(e, zip64EndRecordSize - 12); // the record's size after this field
    put16(e, versionZip64);
    put16(e, versionZip64);
    put32(e, 0); // this disk
    put32(e, 0); // disk of the directory
    put64(e, count);
    put64(e, count);
    put64(e, directorySize);
    put64(e, directoryOffset);
    put32(e, zip64LocatorSignature);
    put32(e, 0); // disk of the ZIP64 end record
    // recordOffset is where the ZIP64 end record itself starts, right after the directory.
    put64(e, recordOffset);
    put32(e, 1); // total disks
    return e;
}

QByteArray endRecord(std::uint64_t count, std::uint64_t directorySize, std::uint64_t directoryOffset)
{
    // maxPlainCount is 65,534, so 65,535 entries and more all get the 0xFFFF marker, and the true
    // count goes only into the ZIP64 record.
    const auto plainCount = static_cast<std::uint16_t>(count > maxPlainCount ? zip64Count : count);
    QByteArray e;
    e.reserve(endRecordSize);
    put32(e, endRecordSignature);
    put16(e, 0); // this disk
    put16(e, 0); // disk of the directory
    put16(e, plainCount);
    put16(e, plainCount);
    put32(e, plainOrMarker(directorySize));
    put32(e, plainOrMarker(directoryOffset));
    put16(e, 0); // comment length
    return e;
}

} // namespace

// m_start is where the archive begins on a seekable device; all offsets kept are from there, and
// patching seeks to m_start plus the offset.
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
    // The limit is checked before anything is written, and m_offset moves only after a full write,
    // so it always equals the archive bytes written.
    if (m_offset + static_cast<std::uint64_t>(bytes.size()) > m_sizeLimit)
        return fail(zip_errors::tooLarge());
    if (m_out.write(bytes.data(), bytes.size()) != bytes.size())
        return fail(QStringLiteral("Could not write the archive: ") + m_out.errorString());
    m_offset += static_cast<std::uint64_t>(bytes.size());
    return {};
}

std::expected<QByteArray, QString> ZipWriter::checkNewEntry(const QString& name)
{
    if (m_failure)
        return std::unexpected(*m_failure);
    if (m_finished)
        return std::unexpected(QStringLiteral("The archive is already finished"));
    QByteArray encoded = name.toUtf8();
    // No form of the format has room for a longer name.
    if (encoded.size() > 0xFFFF) {
        // Nothing was written, yet m_failure is set, so every later call fails too.
        m_failure = zip_errors::tooLarge();
        return std::unexpected(*m_failure);
    }
    return encoded;
}

std::expected<void, QString> ZipWriter::addEntry(const QString& name, QByteArrayView data)
{
    auto encoded = checkNewEntry(name);
    if (!encoded)
        return std::unexpected(encoded.error());
    const auto crc = crc32(data);
    const auto size = static_cast<std::uint64_t>(data.size());
    // A ZIP64 header only when the data exceeds 4,294,967,294 bytes.
    const bool zip64 = size > maxPlainValue;
    const auto offset = m_offset;
    if (auto r = write(localHeader(*encoded, crc, size, m_stamp, zip64, false)); !r)
        return r;
    if (auto r = write(data); !r)
        return r;
    m_central.push_back({std::move(*encoded), crc, size, offset, zip64, false});
    return {};
}

std::expected<void, QString> ZipWriter::addEntry(const QString& name, QIODevice& source)
{
    auto encoded = checkNewEntry(name);
    if (!encoded)
        return std::unexpected(encoded.error());
    // Allocated on the first device entry and reused for each later one.
    if (m_chunk.isEmpty())
        m_chunk.resize(copyChunk);

    // With both seekable, the size left in the source picks the header form up front, and the CRC
    // and sizes are patched in afterwards.
    if (!source.isSequential() && !m_out.isSequential()) {
        const auto knownSize = static_cast<std::uint64_t>(std::max<qint64>(0, source.size() - source.pos()));
        return streamEntry(std::move(*encoded), source,
                           knownSize > maxPlainValue ? LocalForm::zip64 : LocalForm::plain, {});
    }

    // The header must come first and carry the CRC, so the entry is gathered before any of
    // it goes out, as far as memory allows.
    QByteArray gathered;
    for (;;) {
        const qint64 n = readPiece(source, m_chunk);
        if (n < 0) // nothing is written yet, so the archive stays good
            return std::unexpected(readFailure(name, source));
        // The whole source fitted below gatherLimit, so it is written like a byte array, with CRC
        // and sizes in the header.
        if (n == 0)
            return addEntry(name, QByteArrayView(gathered));
        gathered.append(m_chunk.constData(), n);
        // At the limit, what was gathered goes out first and the rest of the source is streamed
        // after it.
        if (gathered.size() >= gatherLimit)
            break;
    }
    // A sequential output cannot seek back, so it needs a descriptor; a seekable one gets the
    // ZIP64 form, since the source's final size is unknown and may pass 4 GiB.
    return streamEntry(std::move(*encoded), source,
                       m_out.isSequential() ? LocalForm::streamed : LocalForm::zip64, gathered);
}

std::expected<void, QString> ZipWriter::streamEntry(QByteArray name, QIODevice& source, LocalForm form,
                                                    QByteArrayView gathered)
{
    const QString shownName = QString::fromUtf8(name);
    const bool zip64 = form != LocalForm::plain;
    const bool descriptor = form == LocalForm::streamed;
    const auto offset = m_offset;
    // CRC and sizes are still zero here: they are patched in below or follow in the descriptor.
    if (auto r = write(localHeader(name, 0, 0, m_stamp, zip64, descriptor)); !r)
        return r;
    Crc32 crc;
    std::uint64_t size = 0;
    const auto put = [&](QByteArrayView piece) {
        size += static_cast<std::uint64_t>(piece.size());
        crc.update(piece);
        return write(piece);
    };
    if (auto r = put(gathered); !r)
        return r;
    for (;;) {
        const qint64 n = readPiece(source, m_chunk);
        // Unlike the gathering loop, the header is already out, so the failure ends the archive.
        if (n < 0)
            return fail(readFailure(shownName, source));
        if (n == 0)
            break;
        if (auto r = put(QByteArrayView(m_chunk.constData(), n)); !r)
            return r;
    }
    // A file that grew past 4 GiB while it was copied has no room left for its sizes.
    if (!zip64 && size > maxPlainValue)
        return fail(QStringLiteral("Could not read ") + shownName +
                    QStringLiteral(": it grew while it was being archived"));

    if (descriptor) {
        // Signature, CRC and two 8-byte sizes: zip64DataDescriptorSize, 24 bytes.
        QByteArray d;
        put32(d, dataDescriptorSignature);
        put32(d, crc.value());
        put64(d, size);
        put64(d, size);
        if (auto r = write(d); !r)
            return r;
    } else {
        // CRC and sizes into the header written before: the plain fields, or the CRC and the
        // extra field's two sizes.
        const qint64 end = m_out.pos();
        const qint64 headerAt = m_start + static_cast<qint64>(offset);
        bool ok = m_out.seek(headerAt + localCrcOffset);
        if (ok && zip64) {
            QByteArray crcBytes, sizes;
            put32(crcBytes, crc.value());
            put64(sizes, size);
            put64(sizes, size);
            // The extra field's sizes start after the 30-byte header, the name and the 4-byte tag
            // and length: for a 10-byte name, at headerAt + 44.
            ok = m_out.write(crcBytes) == 4 && m_out.seek(headerAt + localHeaderSize + name.size() + 4) &&
                 m_out.write(sizes) == 16;
        } else if (ok) {
            // In the plain form the CRC and both sizes sit side by side at offset 14, 12 bytes in
            // all.
            ok = m_out.write(crcAndSizes(crc.value(), static_cast<std::uint32_t>(size))) == 12;
        }
        if (!ok || !m_out.seek(end))
            return fail(QStringLiteral("Could not write the archive: ") + m_out.errorString());
    }
    m_central.push_back({std::move(name), crc.value(), size, offset, zip64, descriptor});
    return {};
}

std::expected<void, QString> ZipWriter::finish()
{
    // A failed writer never finishes; a second finish() on a finished one succeeds without writing
    // again.
    if (m_failure)
        return std::unexpected(*m_failure);
    if (m_finished)
        return {};
    const std::uint64_t directoryOffset = m_offset;
    QByteArray batch;
    for (const auto& c : m_central) {
        batch.append(
            centralHeader(c.name, c.crc, c.size, c.localOffset, c.zip64Local, c.descriptor, m_stamp));
        // Headers are sent in batches of at least 1 MiB rather than one write each.
        if (batch.size() >= copyChunk) {
            if (auto r = write(batch); !r)
                return r;
            batch.clear();
        }
    }
    if (auto r = write(batch); !r)
        return r;
    const std::uint64_t directorySize = m_offset - directoryOffset;
    const std::uint64_t count = m_central.size();
    QByteArray tail;
    // The ZIP64 records go before the plain end record, starting at m_offset, the directory's end.
    if (count > maxPlainCount || directorySize > maxPlainValue || directoryOffset > maxPlainValue)
        tail = zip64EndRecords(count, directorySize, directoryOffset, m_offset);
    tail.append(endRecord(count, directorySize, directoryOffset));
    if (auto r = write(tail); !r)
        return r;
    // Set only after the tail is written; from here checkNewEntry refuses new entries.
    m_finished = true;
    return {};
}

std::expected<QByteArray, QString> writeZip(const std::vector<ZipEntryToWrite>& entries,
                                            const QDateTime& moment)
{
    // An estimate that leaves out ZIP64 extras and counts the name's length in QString units; the
    // array still grows if it is short.
    qint64 total = endRecordSize;
    for (const auto& e : entries)
        total += localHeaderSize + centralHeaderSize + 2 * e.name.size() + e.data.size();
    QByteArray bytes;
    bytes.reserve(total);
    // A QBuffer is seekable, so no entry gets a data descriptor, and the archive starts at offset
    // 0.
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
