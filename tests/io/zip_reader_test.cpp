/*
 * Tests the ZIP reader against well-formed, crafted and deliberately corrupted archives, and tests
 * the entry path check. Most tests build an archive with writeZip or craftZip, overwrite single
 * header fields with setField at offsets from the ZIP record layout, then call readZip or
 * readZipFile. Damage to the directory must fail the whole read. Damage inside one entry must only
 * fail that entry's read() or readPieces(). CountingSource wraps an in-memory source to measure
 * how many bytes the reader pulls, and the file-backed tests check lazy reading and reads from
 * several threads.
 */
#include "common/test_util.h"
#include "io/zip/entry_path.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"
#include "zip_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pinora;
using pinora::test::craftZip;
using pinora::test::field;
using pinora::test::RawEntry;
using pinora::test::setField;
using pinora::test::withZip64End;

namespace {

// Builds the exact error text an entry-level failure is expected to carry, so each case compares
// the whole message, not just failure.
QString damaged(const char* name)
{
    return QStringLiteral("Damaged ZIP entry: ") + QString::fromUtf8(name);
}

// Counts the bytes the reader asks for.
class CountingSource : public ZipSource {
public:
    explicit CountingSource(QByteArray bytes) : m_inner(ZipSource::fromBytes(std::move(bytes))) {}
    qint64 size() const override { return m_inner->size(); }
    qint64 readAt(qint64 offset, char* data, qint64 length) const override
    {
        const qint64 n = m_inner->readAt(offset, data, length);
        bytesRead += n;
        return n;
    }
    mutable std::atomic<qint64> bytesRead{0};

private:
    std::shared_ptr<const ZipSource> m_inner;
};

// Two stored-size facts the offset arithmetic below relies on: names of 5 bytes each, "alpha" of 5
// bytes, no archive comment.
QByteArray twoEntries()
{
    return *writeZip(
        {{QStringLiteral("a.txt"), QByteArray("alpha")}, {QStringLiteral("b.txt"), QByteArray("beta")}});
}

} // namespace

TEST(ZipReader, FindsTheEndRecordBehindAComment)
{
    const QByteArray zip = twoEntries();
    struct Case {
        const char* what;
        QByteArray bytes;
        bool found;
    };
    // The end record must lie within the last 65,535 + 22 bytes. A comment of 0xFFFF bytes is the
    // longest that still fits, and 0x10000 pushes the record one byte out of reach. Every failure
    // here reports "Not a ZIP file" rather than a damage message.
    const Case cases[] = {
        {"no comment", zip, true},
        {"longest comment", zip + QByteArray(0xFFFF, 'c'), true},
        {"one byte too far", zip + QByteArray(0x10000, 'c'), false},
        {"empty file", QByteArray(), false},
        {"shorter than an end record", QByteArray("PK\x05\x06", 4), false},
        {"not a zip", QByteArray(100'000, 'z'), false},
    };
    for (const auto& c : cases) {
        auto entries = readZip(c.bytes);
        if (c.found) {
            ASSERT_TRUE(entries) << c.what << ": " << entries.error().toStdString();
            ASSERT_EQ(entries->size(), 2u) << c.what;
            EXPECT_EQ(*(*entries)[1].read(), "beta") << c.what;
        } else {
            ASSERT_FALSE(entries) << c.what;
            EXPECT_EQ(entries.error(), QStringLiteral("Not a ZIP file")) << c.what;
        }
    }
}

TEST(ZipReader, RefusesDirectoriesItCannotTrust)
{
    const QByteArray zip = twoEntries();
    // With no comment the 22-byte end record is the tail. Each central header is 46 fixed bytes
    // plus a 5-byte name, so the directory starts 2 × 51 bytes before it.
    const qsizetype end = zip.size() - 22;
    const qsizetype central = zip.size() - 22 - 2 * (46 + 5);
    struct Case {
        const char* what;
        qsizetype at;
        int width;
        quint32 value;
        const char* error;
    };
    // Offsets follow the end record (entry count at +10, directory size at +12, directory offset
    // at +16) and the central header (compressed size +20, name length +28, extra length +30).
    // central + 51 is the second header. Because it is the last one, even a 1-byte extra field
    // runs into the end record.
    const Case cases[] = {
        // Markers without ZIP64 records are taken as they stand, and then do not add up.
        {"65,535 entries", end + 10, 2, 0xFFFF, "Damaged ZIP central directory"},
        {"directory offset marker", end + 16, 4, 0xFFFFFFFF, "Damaged ZIP central directory"},
        {"wrong central signature", central, 4, 0x12345678, "Damaged ZIP central directory"},
        {"second header's signature", central + 51, 4, 0x04034B50, "Damaged ZIP central directory"},
        {"name runs past the directory", central + 51 + 28, 2, 200, "Damaged ZIP central directory"},
        {"extra field runs past it", central + 51 + 30, 2, 1, "Damaged ZIP central directory"},
        {"more entries than headers", end + 10, 2, 3, "Damaged ZIP central directory"},
        {"directory beyond the file", end + 16, 4, 0x10000000, "Damaged ZIP central directory"},
        {"directory larger than the file", end + 12, 4, 0x7FFFFFFF, "Damaged ZIP central directory"},
    };
    for (const auto& c : cases) {
        QByteArray bent = zip;
        setField(bent, c.at, c.width, c.value);
        auto entries = readZip(bent);
        ASSERT_FALSE(entries) << c.what;
        EXPECT_EQ(entries.error(), QString::fromUtf8(c.error)) << c.what;
    }
}

// Damage inside one entry shows only when that entry is read; the others stay readable.
TEST(ZipReader, EntryDamageShowsWhenTheEntryIsRead)
{
    // Ten MiB of zeros deflate to a few kilobytes, so a directory claiming 1000 bytes must be
    // caught by counting output, not input.
    const QByteArray zeros(10 * 1024 * 1024, '\0');
    RawEntry bomb = RawEntry::deflated("bomb.bin", zeros);
    bomb.size = 1000; // the directory understates what the stream inflates to
    RawEntry impossible = RawEntry::deflated("impossible.bin", "tiny");
    impossible.size = 0xF0000000; // no DEFLATE stream of a few bytes reaches that
    RawEntry truncated = RawEntry::deflated("truncated.txt", QByteArray(5000, 'q') + "end");
    // Keeps only the first half of the compressed stream, so inflation runs out of input before
    // the stream ends.
    truncated.stored.chop(truncated.stored.size() / 2);
    RawEntry garbage = RawEntry::deflated("garbage.txt", "x");
    garbage.stored = QByteArray("\xff\xff\xff\xff\xff\xff", 6);
    RawEntry wrongCrc = RawEntry::plain("crc.txt", "checksummed");
    // Flipping the lowest bit guarantees a mismatch while leaving the data itself intact.
    wrongCrc.crc ^= 1;
    RawEntry bzip = RawEntry::plain("packed.bz2", "BZh9...");
    bzip.method = 12;
    RawEntry shortStream = RawEntry::deflated("short.txt", QByteArray(3000, 's'));
    shortStream.size += 1; // the stream ends one byte early
    RawEntry storedLie = RawEntry::plain("stored.txt", "stored");
    // A stored entry has no decoding step, so its compressed size (6) and uncompressed size (3)
    // must agree.
    storedLie.size = 3; // stored, yet its sizes differ

    QByteArray zip =
        craftZip({RawEntry::plain("good.txt", "fine"), bomb, impossible, truncated, garbage, wrongCrc, bzip,
                  shortStream, storedLie, RawEntry::deflated("good2.txt", "also fine")});

    // The directory of this archive is sound, so the archive opens even though eight of its ten
    // entries are broken.
    auto entries = readZip(zip);
    ASSERT_TRUE(entries) << entries.error().toStdString();
    ASSERT_EQ(entries->size(), 10u);
    const std::pair<const char*, QString> expected[] = {
        {"good.txt", {}},
        {"bomb.bin", damaged("bomb.bin")},
        {"impossible.bin", damaged("impossible.bin")},
        {"truncated.txt", damaged("truncated.txt")},
        {"garbage.txt", damaged("garbage.txt")},
        {"crc.txt", damaged("crc.txt")},
        {"packed.bz2", QStringLiteral("Unsupported ZIP compression method 12 in packed.bz2")},
        {"short.txt", damaged("short.txt")},
        {"stored.txt", damaged("stored.txt")},
        {"good2.txt", {}},
    };
    for (size_t i = 0; i < entries->size(); ++i) {
        const ZipEntry& e = (*entries)[i];
        EXPECT_EQ(e.name(), QString::fromUtf8(expected[i].first));
        auto bytes = e.read();
        if (expected[i].second.isEmpty()) {
            EXPECT_TRUE(bytes) << e.name().toStdString();
        } else {
            ASSERT_FALSE(bytes) << e.name().toStdString();
            EXPECT_EQ(bytes.error(), expected[i].second);
        }
    }
    // The last good entry comes after eight broken ones: a failed read leaves no state that spoils
    // later entries.
    EXPECT_EQ(*(*entries)[9].read(), "also fine");

    // Inflating stops at the first byte beyond the recorded size: not one reaches the sink.
    qint64 delivered = 0;
    // readPieces hands data to the sink in pieces. The reader must stop before delivering any byte
    // past the recorded 1000, and the sink's total proves it.
    auto r = (*entries)[1].readPieces([&](QByteArrayView piece) -> std::expected<void, QString> {
        delivered += piece.size();
        return {};
    });
    ASSERT_FALSE(r);
    EXPECT_LE(delivered, 1000);
}

// Entries whose bytes overlap each other or the directory are refused with the archive: that
// is how a small archive restores as gigabytes. A local header whose own lengths push its
// data into the next entry shows when the entry is read.
TEST(ZipReader, RefusesEntriesThatShareBytes)
{
    using namespace zip_records;
    // Forty directory entries for one deflated stream of 8 MiB.
    const QByteArray one = craftZip({RawEntry::deflated("bomb0", QByteArray(8 * 1024 * 1024, '\0'))});
    // Reads the directory offset from the end record. It also marks where the single local entry
    // ends.
    const qsizetype directoryAt = field(one, one.size() - 22 + 16, 4);
    const QByteArray header = one.mid(directoryAt, one.size() - 22 - directoryAt);
    // Keeps the one local header and its stream, then appends the same central header forty times,
    // so all forty entries point at the same bytes.
    QByteArray bomb = one.left(directoryAt);
    for (int i = 0; i < 40; ++i)
        bomb += header;
    // Hand-writes an end record: disk numbers zero, forty entries on this disk and in total, the
    // directory size and offset, and no comment.
    put32(bomb, endRecordSignature);
    put32(bomb, 0);
    put16(bomb, 40);
    put16(bomb, 40);
    put32(bomb, static_cast<quint32>(40 * header.size()));
    put32(bomb, static_cast<quint32>(directoryAt));
    put16(bomb, 0);

    QByteArray intoDirectory = twoEntries();
    const qsizetype secondCentral = intoDirectory.size() - 22 - (46 + 5);
    // Second local header sits at 40 and its data at 75. Sizes of 60 would end at 135, past the
    // directory start at 79.
    setField(intoDirectory, secondCentral + 20, 4, 60);
    setField(intoDirectory, secondCentral + 24, 4, 60);

    QByteArray secondInsideFirst = twoEntries();
    // Points b.txt's local header at offset 12, inside a.txt's local header. The expected error
    // names a.txt.
    setField(secondInsideFirst, secondCentral + 42, 4, 12);

    const std::pair<const char*, QByteArray> refused[] = {
        {"bomb0", bomb},
        {"b.txt", intoDirectory},
        {"a.txt", secondInsideFirst},
        {"bomb0", withZip64End(bomb)},
    };
    for (const auto& [name, zip] : refused) {
        auto entries = readZip(zip);
        ASSERT_FALSE(entries) << name;
        EXPECT_EQ(entries.error(), damaged(name));
    }

    QByteArray longLocalExtra = twoEntries();
    // Offset 28 is the first local header's extra length. Eight extra bytes push a.txt's 5 data
    // bytes from 35 to 43–48, over b.txt's header at 40. The archive opens; only a.txt's read
    // fails.
    setField(longLocalExtra, 28, 2, 8);
    auto entries = readZip(longLocalExtra);
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0].read().error(), damaged("a.txt"));
    EXPECT_EQ(*(*entries)[1].read(), "beta");
}

// ZIP64: the end record's markers lead through the locator to the ZIP64 end record, and a
// central header's markers to its extra field. Only archives split over disks are refused.
TEST(ZipReader, ReadsZip64Records)
{
    // One entry deflated and one stored, both with ZIP64 fields, plus one plain entry, so both
    // kinds of data are read through ZIP64 sizes.
    RawEntry big = RawEntry::deflated("big.txt", QByteArray(100'000, 'b'));
    big.zip64 = true;
    RawEntry small = RawEntry::plain("small.txt", "small");
    small.zip64 = true;
    // Puts another extra field before the ZIP64 one, so the reader must walk the extra fields
    // rather than assume ZIP64 comes first.
    small.centralExtra = QByteArray("UT\x05\x00\x03\x01\x02\x03\x04", 9); // another field first
    const QByteArray zip64 = withZip64End(craftZip({big, small, RawEntry::plain("plain.txt", "plain")}));
    auto entries = readZip(zip64);
    ASSERT_TRUE(entries) << entries.error().toStdString();
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].size(), 100'000u);
    EXPECT_EQ(*(*entries)[0].read(), QByteArray(100'000, 'b'));
    EXPECT_EQ(*(*entries)[1].read(), "small");
    EXPECT_EQ(*(*entries)[2].read(), "plain");

    // The 20-byte ZIP64 locator sits just before the 22-byte end record, and the 56-byte ZIP64 end
    // record just before the locator.
    const qsizetype locator = zip64.size() - 22 - 20;
    const qsizetype record = locator - 56;
    RawEntry noExtra = RawEntry::plain("x", "x");
    noExtra.zip64 = true;
    QByteArray missingExtra = craftZip({noExtra});
    // Overwrites the first byte of the ZIP64 extra field's header, so the central header's markers
    // find no matching field.
    missingExtra[missingExtra.indexOf(QByteArray("\x01\x00\x18\x00", 4))] = 9; // not the ZIP64 tag
    struct Case {
        const char* what;
        QByteArray zip;
        std::vector<std::pair<qsizetype, quint32>> fields; // 4-byte fields to set
        const char* error;
    };
    // Locator fields: +4 disk holding the record, +8 record offset, +16 disk count. Record fields:
    // +20 disk where the directory starts, +24 and +32 entry counts. The disk cases give the
    // unsupported message. The inconsistent cases give the damage message.
    const Case cases[] = {
        {"two disks", zip64, {{locator + 16, 2}}, "ZIP64 archives are not supported"},
        {"record on disk 1", zip64, {{locator + 4, 1}}, "ZIP64 archives are not supported"},
        {"directory on disk 1", zip64, {{record + 20, 1}}, "ZIP64 archives are not supported"},
        {"record not there", zip64, {{record, 0x12345678}}, "Damaged ZIP central directory"},
        {"record beyond the locator",
         zip64,
         {{locator + 8, quint32(locator)}},
         "Damaged ZIP central directory"},
        {"more entries than headers",
         zip64,
         {{record + 24, 4}, {record + 32, 4}},
         "Damaged ZIP central directory"},
        {"extra field missing", missingExtra, {}, "Damaged ZIP central directory"},
    };
    for (const auto& c : cases) {
        QByteArray bent = c.zip;
        for (const auto& [at, value] : c.fields)
            setField(bent, at, 4, value);
        auto read = readZip(bent);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), QString::fromUtf8(c.error)) << c.what;
    }

    // A plain archive of exactly 65,535 entries without ZIP64 records counts them as they are.
    std::vector<RawEntry> many;
    // 65,535 equals the end record's ZIP64 marker value. With no ZIP64 records present, the count
    // must be taken literally, unlike the refused 65,535 case above where only two headers exist.
    for (int i = 0; i < 0xFFFF; ++i)
        many.push_back(RawEntry::plain(QByteArray::number(i, 36), {}));
    auto all = readZip(craftZip(many));
    ASSERT_TRUE(all) << all.error().toStdString();
    EXPECT_EQ(all->size(), 0xFFFFu);
}

// Highly compressible data ends its input long before its output: the last pieces come out
// of the inflater with no input left, whatever their size against the output buffer.
TEST(ZipReader, InflatesRunsAcrossOutputPieces)
{
    std::vector<RawEntry> raw;
    std::vector<QByteArray> contents;
    // Sizes sit one byte below, at and above 262,144, then at larger multiples and beyond, so the
    // final output pieces fall at every alignment against the reader's output steps.
    for (qsizetype size : {qsizetype(1), qsizetype(262'143), qsizetype(262'144), qsizetype(262'145),
                           qsizetype(524'288), qsizetype(1'048'577), qsizetype(5'000'000)}) {
        contents.push_back(QByteArray(size, 'z'));
        raw.push_back(RawEntry::deflated("zeros" + QByteArray::number(size), contents.back()));
    }
    auto entries = readZip(craftZip(raw));
    ASSERT_TRUE(entries);
    for (size_t i = 0; i < contents.size(); ++i) {
        auto bytes = (*entries)[i].read();
        ASSERT_TRUE(bytes) << (*entries)[i].name().toStdString() << ": " << bytes.error().toStdString();
        EXPECT_EQ(*bytes, contents[i]);
    }
}

TEST(ZipReader, BrokenLocalHeaders)
{
    const QByteArray zip = twoEntries();
    // The first local header is 30 bytes plus the 5-byte name plus 5 data bytes, so the second
    // starts at 40.
    const qsizetype secondLocal = 30 + 5 + 5;
    const qsizetype secondCentral = zip.size() - 22 - (46 + 5);

    QByteArray wrongSignature = zip;
    // Writes the central-header signature where a local one belongs. The directory still parses,
    // so only the second entry's read fails.
    setField(wrongSignature, secondLocal, 4, 0x02014B50);
    auto entries = readZip(wrongSignature);
    ASSERT_TRUE(entries);
    EXPECT_EQ(*(*entries)[0].read(), "alpha");
    EXPECT_EQ((*entries)[1].read().error(), damaged("b.txt"));

    // A header beyond the directory's start shares bytes with it: the archive is refused.
    QByteArray offsetOutside = zip;
    // zip.size() - 10 lands inside the end record, past the directory start.
    setField(offsetOutside, secondCentral + 42, 4, static_cast<quint32>(zip.size() - 10));
    EXPECT_EQ(readZip(offsetOutside).error(), damaged("b.txt"));
}

// Sizes come from the directory and the data's place from the local header's own lengths,
// so local extra fields and zeroed local sizes (as with data descriptors) read correctly.
TEST(ZipReader, LocalHeaderLengthsPlaceTheData)
{
    const QByteArray text = QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(500);
    RawEntry withExtra = RawEntry::deflated("extra.txt", text);
    withExtra.localExtra = QByteArray("UT\x05\x00\x03\x01\x02\x03\x04", 9) + QByteArray(20, 'e');
    withExtra.centralExtra = QByteArray("UT\x05\x00\x03\x01\x02\x03\x04", 9);
    QByteArray zip = craftZip({withExtra, RawEntry::plain("plain.txt", "plain")});
    // Offsets 14, 18 and 22 are the first local header's CRC, compressed size and uncompressed
    // size. Zeroing them mimics a data descriptor, so reading must use the directory's values.
    for (int at : {14, 18, 22})
        setField(zip, at, 4, 0);

    auto entries = readZip(zip);
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0].size(), static_cast<quint32>(text.size()));
    EXPECT_EQ((*entries)[0].compressedSize(), static_cast<quint32>(withExtra.stored.size()));
    EXPECT_EQ((*entries)[0].method(), 8);
    EXPECT_EQ(*(*entries)[0].read(), text);
    EXPECT_EQ(*(*entries)[1].read(), "plain");
}

TEST(ZipReader, NamesAreUtf8WhateverTheFlags)
{
    // craftZip leaves the UTF-8 flag off, as many tools do.
    const QByteArray name = QStringLiteral("Ordner/Größe – 写真 🎉.png").toUtf8();
    // The two entries named "a" carry different content, so reading the third shows that the
    // second did not replace it.
    auto entries = readZip(craftZip(
        {RawEntry::plain(name, "x"), RawEntry::plain("a", "first a"), RawEntry::plain("a", "second a")}));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name(), QStringLiteral("Ordner/Größe – 写真 🎉.png"));
    // A repeated name is simply another entry.
    EXPECT_EQ((*entries)[1].name(), (*entries)[2].name());
    EXPECT_EQ(*(*entries)[2].read(), "second a");
}

TEST(ZipReader, ReadsOnlyTheDirectoryUntilAsked)
{
    const QByteArray big(8 * 1024 * 1024, 'b');
    auto zip = writeZip({{QStringLiteral("big.bin"), big}, {QStringLiteral("small.txt"), QByteArray("s")}});
    auto source = std::make_shared<CountingSource>(*zip);
    auto entries = readZip(source);
    ASSERT_TRUE(entries);
    // Two central headers plus the names "big.bin" (7) and "small.txt" (9). The allowance 65,557
    // is the 65,535-byte comment window plus the 22-byte end record.
    const qint64 directory = 2 * 46 + 7 + 9;
    EXPECT_LE(source->bytesRead.load(), 65'557 + directory);
    ASSERT_TRUE((*entries)[1].read());
    // Reading the small entry may add only its local header (30 + 9-byte name) and its single data
    // byte. The 8 MiB entry is never touched.
    EXPECT_LE(source->bytesRead.load(), 65'557 + directory + 30 + 9 + 1);
}

TEST(ZipReader, FileArchiveStreamsEntriesLater)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.zip");
    QByteArray text;
    // Varied numbers rather than one repeated byte keep the deflated stream long, so it is read
    // from the file in many steps.
    for (int i = 0; i < 200'000; ++i)
        text += QByteArray::number(i * 7919 % 100'003) + ' ';
    RawEntry deflated = RawEntry::deflated("numbers.txt", text);
    test::writeFile(path, craftZip({deflated, RawEntry::plain("note.txt", "note")}));

    auto entries = readZipFile(path);
    ASSERT_TRUE(entries);
    QByteArray streamed;
    QBuffer out(&streamed);
    out.open(QIODevice::WriteOnly);
    // readTo streams into a device, here a buffer, and must yield the same bytes as read().
    ASSERT_TRUE((*entries)[0].readTo(out));
    EXPECT_EQ(streamed, text);
    EXPECT_EQ(*(*entries)[1].read(), "note");

    // The file cut short after the directory was read: the entry is damaged, nothing worse.
    QFile::resize(path, 100);
    EXPECT_EQ((*entries)[0].read().error(), damaged("numbers.txt"));

    auto missing = readZipFile(dir.filePath("missing.zip"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Could not read ")));
}

// Restores read entries on pool threads; the shared file must hand each its own bytes.
TEST(ZipReader, EntriesOfOneFileReadInParallel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.zip");
    std::vector<RawEntry> raw;
    std::vector<QByteArray> contents;
    // Alternates stored and deflated entries of distinct lengths and fill bytes, so any bytes read
    // for the wrong entry fail the comparison.
    for (int i = 0; i < 64; ++i) {
        // Small entries: many short reads give other threads many chances to move the file.
        contents.push_back(QByteArray(2'000 + i * 50, static_cast<char>('a' + i % 26)) +
                           QByteArray::number(i));
        const QByteArray name = "entry" + QByteArray::number(i);
        raw.push_back(i % 2 ? RawEntry::deflated(name, contents.back())
                            : RawEntry::plain(name, contents.back()));
    }
    test::writeFile(path, craftZip(raw));
    auto entries = readZipFile(path);
    ASSERT_TRUE(entries);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (size_t k = 0; k < contents.size(); ++k) {
                    // Each thread starts at a different entry, so threads are on different entries
                    // at the same moment.
                    const size_t i = (k + t) % contents.size();
                    auto bytes = (*entries)[i].read();
                    if (!bytes || *bytes != contents[i])
                        ++mismatches;
                }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ZipEntryPath, OnlyPathsThatStayInside)
{
    // Accepted paths are returned unchanged. Rejected cases cover empty names, absolute paths,
    // ".." segments, "." segments, empty segments, trailing slashes, drive letters, backslash
    // separators and control characters. Names merely starting with "..", such as "..data", are
    // accepted.
    const std::pair<const char*, bool> cases[] = {
        {"assets/0b5c1f9e-2a7d-4c39-9a51-7d2b8e6f1a04.png", true},
        {"board.json", true},
        {"Ordner/Größe.txt", true},
        {"..data/x", true},
        {"a/..b", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside.txt", false},
        {"assets/../../outside.txt", false},
        {"assets/..", false},
        {"./board.json", false},
        {"assets//x.png", false},
        {"assets/", false},
        {"C:evil.txt", false},
        {"c:/windows/evil.txt", false},
        {"assets\\..\\..\\evil.txt", false},
        {"name\twith tab", false},
    };
    for (const auto& [name, safe] : cases) {
        const QString n = QString::fromUtf8(name);
        EXPECT_EQ(safeEntryPath(n).has_value(), safe) << name;
        if (safe) {
            EXPECT_EQ(*safeEntryPath(n), n);
        }
    }
    // The explicit length of 8 keeps the embedded NUL inside the view, so the check must see it
    // rather than stop at it.
    EXPECT_FALSE(safeEntryPath(QStringView(u"nul\0byte", 8)));
}
