/*
 * Provides the two ZipSource forms: one over bytes held in memory, one over a file opened once and
 * kept open for later reads. Both clamp each read to the size known when they were made, and
 * return 0 for a negative offset, a length of zero or less, or an offset at or past the end. The
 * file form does its seek and read under one mutex, so entries sharing the source can read from
 * several threads.
 */
#include "io/zip/zip_source.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pinora {

namespace {

class BytesSource final : public ZipSource {
public:
    explicit BytesSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    qint64 readAt(qint64 offset, char* data, qint64 length) const override
    {
        if (offset < 0 || length <= 0 || offset >= m_bytes.size())
            return 0;
        // The copy is cut at the end: 10 bytes asked at offset 95 of a 100-byte array copies 5 and
        // returns 5.
        const qint64 n = std::min(length, m_bytes.size() - offset);
        std::memcpy(data, m_bytes.constData() + offset, static_cast<size_t>(n));
        return n;
    }

private:
    const QByteArray m_bytes;
};

class FileSource final : public ZipSource {
public:
    explicit FileSource(const QString& path) : m_file(path) {}
    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        // The size is taken once here; later reads never go past it, even if the file grows
        // afterwards.
        m_size = m_file.size();
        return true;
    }
    QString errorString() const { return m_file.errorString(); }
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, char* data, qint64 length) const override
    {
        if (offset < 0 || length <= 0 || offset >= m_size)
            return 0;
        // Seek and read share the file's one position, so another thread must not move it in
        // between.
        std::lock_guard lock(m_mutex);
        if (!m_file.seek(offset))
            return 0;
        qint64 done = 0;
        // A single read may return fewer bytes than asked; the loop stops at 0 or a negative
        // result and returns what was read so far.
        while (done < length) {
            const qint64 n = m_file.read(data + done, length - done);
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

private:
    mutable std::mutex m_mutex;
    mutable QFile m_file;
    qint64 m_size = 0;
};

} // namespace

std::shared_ptr<const ZipSource> ZipSource::fromBytes(QByteArray bytes)
{
    return std::make_shared<BytesSource>(std::move(bytes));
}

std::expected<std::shared_ptr<const ZipSource>, QString> ZipSource::openFile(const QString& path)
{
    auto source = std::make_shared<FileSource>(path);
    if (!source->open())
        return std::unexpected(QStringLiteral("Could not read ") + path + QStringLiteral(": ") +
                               source->errorString());
    return source;
}

} // namespace pinora
