#pragma once

// Hand-built archives for the reader's tests: what other tools (or an attacker) might write,
// field by field, so each test shows exactly which field it bends.

#include "io/zip/crc32.h"
#include "io/zip/zip_records.h"

#include <QByteArray>

#include <zlib.h>

#include <vector>

namespace pinora::test {

inline QByteArray deflateRaw(const QByteArray& data, int level = 9)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, data.size())), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

struct RawEntry {
    QByteArray name;
    QByteArray stored; // the bytes as they sit in the archive
    quint16 method = 0;
    quint32 crc = 0;
    quint32 size = 0; // uncompressed size in the central directory
    QByteArray localExtra;
    QByteArray centralExtra;

    static RawEntry plain(const QByteArray& name, const QByteArray& data)
    {
        return {name, data, 0, crc32(data), static_cast<quint32>(data.size()), {}, {}};
    }
    static RawEntry deflated(const QByteArray& name, const QByteArray& data)
    {
        return {name, deflateRaw(data), 8, crc32(data), static_cast<quint32>(data.size()), {}, {}};
    }
};

inline QByteArray craftZip(const std::vector<RawEntry>& entries, const QByteArray& comment = {})
{
    using namespace zip_records;
    QByteArray out;
    QByteArray directory;
    for (const auto& e : entries) {
        const auto offset = static_cast<quint32>(out.size());
        put32(out, localHeaderSignature);
        put16(out, 20);
        put16(out, 0);
        put16(out, e.method);
        put32(out, 0); // time and date
        put32(out, e.crc);
        put32(out, static_cast<quint32>(e.stored.size()));
        put32(out, e.size);
        put16(out, static_cast<quint16>(e.name.size()));
        put16(out, static_cast<quint16>(e.localExtra.size()));
        out += e.name + e.localExtra + e.stored;

        put32(directory, centralHeaderSignature);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, e.method);
        put32(directory, 0);
        put32(directory, e.crc);
        put32(directory, static_cast<quint32>(e.stored.size()));
        put32(directory, e.size);
        put16(directory, static_cast<quint16>(e.name.size()));
        put16(directory, static_cast<quint16>(e.centralExtra.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name + e.centralExtra;
    }
    const auto directoryOffset = static_cast<quint32>(out.size());
    out += directory;
    put32(out, endRecordSignature);
    put32(out, 0);
    put16(out, static_cast<quint16>(entries.size()));
    put16(out, static_cast<quint16>(entries.size()));
    put32(out, static_cast<quint32>(directory.size()));
    put32(out, directoryOffset);
    put16(out, static_cast<quint16>(comment.size()));
    out += comment;
    return out;
}

// Little-endian field access into an archive, for tests that inspect or bend one field.
inline quint32 field(const QByteArray& zip, qsizetype at, int width)
{
    return width == 2 ? zip_records::get16(zip.constData() + at) : zip_records::get32(zip.constData() + at);
}

inline void setField(QByteArray& zip, qsizetype at, int width, quint32 value)
{
    for (int i = 0; i < width; ++i)
        zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace pinora::test
