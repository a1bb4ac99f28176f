#pragma once

// Hand-built archives for the reader's tests: what other tools (or an attacker) might write,
// field by field, so each test shows exactly which field it bends.

#include "io/zip/crc32.h"
#include "io/zip/zip_records.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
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
    // Sizes and offset as ZIP64 markers in the central header, the values in its extra field.
    bool zip64 = false;

    static RawEntry plain(const QByteArray& name, const QByteArray& data)
    {
        return {name, data, 0, crc32(data), static_cast<quint32>(data.size()), {}, {}, false};
    }
    static RawEntry deflated(const QByteArray& name, const QByteArray& data)
    {
        return {name, deflateRaw(data), 8, crc32(data), static_cast<quint32>(data.size()), {}, {}, false};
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
        QByteArray extra = e.centralExtra;
        if (e.zip64) {
            QByteArray values;
            put64(values, e.size);
            put64(values, static_cast<quint64>(e.stored.size()));
            put64(values, offset);
            put16(extra, zip64ExtraTag);
            put16(extra, static_cast<quint16>(values.size()));
            extra += values;
        }
        put32(directory, e.zip64 ? zip64Value : static_cast<quint32>(e.stored.size()));
        put32(directory, e.zip64 ? zip64Value : e.size);
        put16(directory, static_cast<quint16>(e.name.size()));
        put16(directory, static_cast<quint16>(extra.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, e.zip64 ? zip64Value : offset);
        directory += e.name + extra;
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

// The same archive ended the ZIP64 way: a ZIP64 end record and its locator before the plain
// end record, whose count, size and offset become markers.
inline QByteArray withZip64End(const QByteArray& plain)
{
    using namespace zip_records;
    const qsizetype end = plain.size() - endRecordSize;
    const quint64 count = get16(plain.constData() + end + 10);
    const quint64 size = get32(plain.constData() + end + 12);
    const quint64 offset = get32(plain.constData() + end + 16);
    QByteArray out = plain.left(end);
    put32(out, zip64EndRecordSignature);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, size);
    put64(out, offset);
    put32(out, zip64LocatorSignature);
    put32(out, 0);
    put64(out, static_cast<quint64>(end));
    put32(out, 1);
    put32(out, endRecordSignature);
    put32(out, 0);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(out, 0);
    return out;
}

// An output that cannot seek, like a pipe.
class SequentialSink : public QIODevice {
public:
    QByteArray bytes;
    SequentialSink() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        bytes.append(data, len);
        return len;
    }
};

// A file written with holes where the data is all zeros, so an archive of many gigabytes of
// zeros takes next to no disk.
class SparseFile : public QIODevice {
public:
    explicit SparseFile(const QString& path) : m_file(path)
    {
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            open(QIODevice::WriteOnly);
    }
    ~SparseFile() override { close(); }
    void close() override
    {
        if (m_file.isOpen()) {
            m_file.resize(m_end);
            m_file.close();
        }
        QIODevice::close();
    }
    bool seek(qint64 pos) override { return m_file.seek(pos) && QIODevice::seek(pos); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const bool zeros = std::all_of(data, data + len, [](char c) { return c == 0; });
        if (zeros ? !m_file.seek(m_file.pos() + len) : m_file.write(data, len) != len)
            return -1;
        m_end = std::max(m_end, m_file.pos());
        return len;
    }

private:
    QFile m_file;
    qint64 m_end = 0;
};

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
