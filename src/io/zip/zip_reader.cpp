#include "io/zip/zip_reader.h"

#include "io/zip/zip_errors.h"
#include "io/zip/zip_records.h"

#include <algorithm>
#include <cstring>

namespace pinora {

using namespace zip_records;

namespace {

// A directory this large would hold millions of entries; no archive we read comes near it, and
// it is read into memory whole.
constexpr std::uint64_t maxDirectorySize = 1024ull * 1024 * 1024;

struct Directory {
    std::uint64_t total = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0; // where the records after the directory begin
};

// The end record's values, or those of the ZIP64 end record its locator points to. Markers
// without a locator are taken as they stand: a plain archive may hold exactly 65,535 entries.
std::expected<Directory, QString> findDirectory(const ZipSource& archive, const char* tail, qint64 tailAt,
                                                qint64 recordAt)
{
    const char* record = tail + (recordAt - tailAt);
    Directory d;
    d.total = get16(record + 10);
    d.size = get32(record + 12);
    d.offset = get32(record + 16);
    d.end = std::uint64_t(recordAt);
    const bool markers = get16(record + 8) == zip64Count || d.total == zip64Count || d.size == zip64Value ||
                         d.offset == zip64Value;
    if (recordAt < zip64LocatorSize)
        return d;
    // Usually within the tail already read; read apart only behind a long comment.
    char locator[zip64LocatorSize];
    const qint64 locatorAt = recordAt - zip64LocatorSize;
    if (locatorAt >= tailAt)
        std::memcpy(locator, tail + (locatorAt - tailAt), zip64LocatorSize);
    else if (archive.readAt(locatorAt, locator, zip64LocatorSize) != zip64LocatorSize)
        return d;
    if (get32(locator) != zip64LocatorSignature)
        return d;
    const std::uint64_t zip64At = get64(locator + 8);
    char zip64[zip64EndRecordSize];
    const bool found = locatorAt >= zip64EndRecordSize &&
                       zip64At <= std::uint64_t(locatorAt - zip64EndRecordSize) &&
                       archive.readAt(qint64(zip64At), zip64, zip64EndRecordSize) == zip64EndRecordSize &&
                       get32(zip64) == zip64EndRecordSignature;
    if (!found) // a chance match inside a plain archive's last header
        return markers ? std::expected<Directory, QString>(std::unexpected(zip_errors::damagedDirectory()))
                       : std::expected<Directory, QString>(d);
    // Archives split over several disks are the one form not read.
    if (get32(locator + 4) != 0 || get32(locator + 16) > 1 || get32(zip64 + 16) != 0 ||
        get32(zip64 + 20) != 0 || get64(zip64 + 24) != get64(zip64 + 32))
        return std::unexpected(zip_errors::zip64NotSupported());
    d.total = get64(zip64 + 32);
    d.size = get64(zip64 + 40);
    d.offset = get64(zip64 + 48);
    d.end = zip64At;
    return d;
}

// Replaces the marked fields of a central header with the values of its ZIP64 extra field,
// which holds exactly those, in the format's order. False when one is missing.
bool applyZip64Extra(ZipEntry::Record& entry, const char* extra, int length)
{
    const bool needSize = entry.size == zip64Value;
    const bool needCompressed = entry.compressedSize == zip64Value;
    const bool needOffset = entry.localHeaderOffset == zip64Value;
    if (!needSize && !needCompressed && !needOffset)
        return true;
    for (int at = 0; at + 4 <= length;) {
        const int tag = get16(extra + at);
        const int size = get16(extra + at + 2);
        const char* field = extra + at + 4;
        if (at + 4 + size > length)
            break;
        if (tag == zip64ExtraTag) {
            const int needed = 8 * (int(needSize) + int(needCompressed) + int(needOffset));
            if (size < needed)
                return false;
            const auto take = [&] {
                const std::uint64_t v = get64(field);
                field += 8;
                return v;
            };
            if (needSize)
                entry.size = take();
            if (needCompressed)
                entry.compressedSize = take();
            if (needOffset)
                entry.localHeaderOffset = take();
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// Each entry's header and data must end before the next entry's header (by offset) or the
// directory begins: entries that share bytes are how a small archive inflates to a huge
// restore. The data's exact start needs the local header, so here its least possible end
// (header without name and extra) is checked, and the limit is kept for the entry's read.
std::expected<void, QString> settleDataLimits(std::vector<ZipEntry::Record>& records,
                                              std::uint64_t directoryAt)
{
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return records[a].localHeaderOffset < records[b].localHeaderOffset;
    });
    for (size_t k = 0; k < order.size(); ++k) {
        ZipEntry::Record& r = records[order[k]];
        r.dataLimit = k + 1 < order.size() ? records[order[k + 1]].localHeaderOffset : directoryAt;
        if (r.localHeaderOffset > r.dataLimit || r.compressedSize > r.dataLimit - r.localHeaderOffset ||
            r.dataLimit - r.localHeaderOffset - r.compressedSize < std::uint64_t(localHeaderSize))
            return std::unexpected(zip_errors::damagedEntry(r.name));
    }
    return {};
}

} // namespace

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

    auto found =
        findDirectory(*archive, tail.constData(), archiveSize - tailSize, archiveSize - tailSize + end);
    if (!found)
        return std::unexpected(found.error());
    const Directory& d = *found;
    if (d.offset > d.end || d.size > d.end - d.offset || d.size > maxDirectorySize ||
        d.total > d.size / centralHeaderSize)
        return std::unexpected(zip_errors::damagedDirectory());
    QByteArray directory(qsizetype(d.size), Qt::Uninitialized);
    if (archive->readAt(qint64(d.offset), directory.data(), qint64(d.size)) != qint64(d.size))
        return std::unexpected(zip_errors::damagedDirectory());

    std::vector<ZipEntry::Record> records;
    records.reserve(size_t(std::min<std::uint64_t>(d.total, 1 << 20)));
    qint64 at = 0;
    for (std::uint64_t i = 0; i < d.total; ++i) {
        const char* h = directory.constData() + at;
        if (at + centralHeaderSize > directory.size() || get32(h) != centralHeaderSignature)
            return std::unexpected(zip_errors::damagedDirectory());
        const int nameLength = get16(h + 28);
        const int extraLength = get16(h + 30);
        const qint64 next = at + centralHeaderSize + nameLength + extraLength + get16(h + 32);
        if (next > directory.size())
            return std::unexpected(zip_errors::damagedDirectory());
        ZipEntry::Record entry;
        entry.name = QString::fromUtf8(h + centralHeaderSize, nameLength);
        entry.method = get16(h + 10);
        entry.crc = get32(h + 16);
        entry.compressedSize = get32(h + 20);
        entry.size = get32(h + 24);
        entry.localHeaderOffset = get32(h + 42);
        if (!applyZip64Extra(entry, h + centralHeaderSize + nameLength, extraLength))
            return std::unexpected(zip_errors::damagedDirectory());
        records.push_back(std::move(entry));
        at = next;
    }
    if (auto r = settleDataLimits(records, d.offset); !r)
        return std::unexpected(r.error());

    std::vector<ZipEntry> entries;
    entries.reserve(records.size());
    for (auto& r : records)
        entries.emplace_back(archive, std::move(r));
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
