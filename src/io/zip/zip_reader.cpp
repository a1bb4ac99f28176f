#include "io/zip/zip_reader.h"

#include "io/zip/zip_errors.h"
#include "io/zip/zip_records.h"

#include <algorithm>

namespace pinora {

using namespace zip_records;

std::expected<std::vector<ZipEntry>, QString> readZip(std::shared_ptr<const ZipSource> archive)
{
    const qint64 archiveSize = archive->size();
    const qint64 tailSize = std::min<qint64>(archiveSize, endRecordSize + maxCommentSize);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (archive->readAt(archiveSize - tailSize, tail.data(), tailSize) != tailSize)
        return std::unexpected(zip_errors::notAZipFile());

    qint64 end = -1;
    for (qint64 i = tailSize - endRecordSize; i >= 0; --i) {
        if (get32(tail.constData() + i) == endRecordSignature) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return std::unexpected(zip_errors::notAZipFile());

    const char* record = tail.constData() + end;
    const std::uint16_t total = get16(record + 10);
    const std::uint32_t directorySize = get32(record + 12);
    const std::uint32_t directoryOffset = get32(record + 16);
    if (total == zip64Count || directoryOffset == zip64Value)
        return std::unexpected(zip_errors::zip64NotSupported());

    const qint64 endRecordAt = archiveSize - tailSize + end;
    if (qint64(directoryOffset) + qint64(directorySize) > endRecordAt)
        return std::unexpected(zip_errors::damagedDirectory());
    QByteArray directory(directorySize, Qt::Uninitialized);
    if (archive->readAt(directoryOffset, directory.data(), directorySize) != qint64(directorySize))
        return std::unexpected(zip_errors::damagedDirectory());

    std::vector<ZipEntry> entries;
    entries.reserve(total);
    qint64 at = 0;
    for (int i = 0; i < total; ++i) {
        const char* h = directory.constData() + at;
        if (at + centralHeaderSize > directory.size() || get32(h) != centralHeaderSignature)
            return std::unexpected(zip_errors::damagedDirectory());
        const int nameLength = get16(h + 28);
        const qint64 next = at + centralHeaderSize + nameLength + get16(h + 30) + get16(h + 32);
        if (next > directory.size())
            return std::unexpected(zip_errors::damagedDirectory());
        ZipEntry::Record entry;
        entry.name = QString::fromUtf8(h + centralHeaderSize, nameLength);
        entry.method = get16(h + 10);
        entry.crc = get32(h + 16);
        entry.compressedSize = get32(h + 20);
        entry.size = get32(h + 24);
        entry.localHeaderOffset = get32(h + 42);
        entries.emplace_back(archive, std::move(entry));
        at = next;
    }
    return entries;
}

std::expected<std::vector<ZipEntry>, QString> readZip(QByteArray archive)
{
    return readZip(ZipSource::fromBytes(std::move(archive)));
}

std::expected<std::vector<ZipEntry>, QString> readZipFile(const QString& path)
{
    auto source = ZipSource::openFile(path);
    if (!source)
        return std::unexpected(source.error());
    return readZip(std::move(*source));
}

} // namespace pinora
