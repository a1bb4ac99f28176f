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
using pinora::test::RawEntry;
using pinora::test::setField;

namespace {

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
    const qsizetype end = zip.size() - 22;
    const qsizetype central = zip.size() - 22 - 2 * (46 + 5);
    struct Case {
        const char* what;
        qsizetype at;
        int width;
        quint32 value;
        const char* error;
    };
    const Case cases[] = {
        {"65,535 entries", end + 10, 2, 0xFFFF, "ZIP64 archives are not supported"},
        {"directory offset marker", end + 16, 4, 0xFFFFFFFF, "ZIP64 archives are not supported"},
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
    const QByteArray zeros(10 * 1024 * 1024, '\0');
    RawEntry bomb = RawEntry::deflated("bomb.bin", zeros);
    bomb.size = 1000; // the directory understates what the stream inflates to
    RawEntry impossible = RawEntry::deflated("impossible.bin", "tiny");
    impossible.size = 0xF0000000; // no DEFLATE stream of a few bytes reaches that
    RawEntry truncated = RawEntry::deflated("truncated.txt", QByteArray(5000, 'q') + "end");
    truncated.stored.chop(truncated.stored.size() / 2);
    RawEntry garbage = RawEntry::deflated("garbage.txt", "x");
    garbage.stored = QByteArray("\xff\xff\xff\xff\xff\xff", 6);
    RawEntry wrongCrc = RawEntry::plain("crc.txt", "checksummed");
    wrongCrc.crc ^= 1;
    RawEntry bzip = RawEntry::plain("packed.bz2", "BZh9...");
    bzip.method = 12;
    RawEntry pastEnd = RawEntry::plain("past-end.txt", "short");

    QByteArray zip = craftZip({RawEntry::plain("good.txt", "fine"), bomb, impossible, truncated, garbage,
                               wrongCrc, bzip, pastEnd, RawEntry::deflated("good2.txt", "also fine")});
    // The last stored entry claims more data than the archive holds.
    const qsizetype pastEndCentral = zip.indexOf("past-end.txt", zip.indexOf("PK\x01\x02")) - 46;
    setField(zip, pastEndCentral + 20, 4, 0x00FFFFFF);
    setField(zip, pastEndCentral + 24, 4, 0x00FFFFFF);

    auto entries = readZip(zip);
    ASSERT_TRUE(entries) << entries.error().toStdString();
    ASSERT_EQ(entries->size(), 9u);
    const std::pair<const char*, QString> expected[] = {
        {"good.txt", {}},
        {"bomb.bin", damaged("bomb.bin")},
        {"impossible.bin", damaged("impossible.bin")},
        {"truncated.txt", damaged("truncated.txt")},
        {"garbage.txt", damaged("garbage.txt")},
        {"crc.txt", damaged("crc.txt")},
        {"packed.bz2", QStringLiteral("Unsupported ZIP compression method 12 in packed.bz2")},
        {"past-end.txt", damaged("past-end.txt")},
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
    EXPECT_EQ(*(*entries)[8].read(), "also fine");
}

// Highly compressible data ends its input long before its output: the last pieces come out
// of the inflater with no input left, whatever their size against the output buffer.
TEST(ZipReader, InflatesRunsAcrossOutputPieces)
{
    std::vector<RawEntry> raw;
    std::vector<QByteArray> contents;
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
    const qsizetype secondLocal = 30 + 5 + 5;
    const qsizetype secondCentral = zip.size() - 22 - (46 + 5);

    QByteArray wrongSignature = zip;
    setField(wrongSignature, secondLocal, 4, 0x02014B50);
    QByteArray offsetOutside = zip;
    setField(offsetOutside, secondCentral + 42, 4, static_cast<quint32>(zip.size() - 10));

    for (const QByteArray& bent : {wrongSignature, offsetOutside}) {
        auto entries = readZip(bent);
        ASSERT_TRUE(entries);
        EXPECT_EQ(*(*entries)[0].read(), "alpha");
        EXPECT_EQ((*entries)[1].read().error(), damaged("b.txt"));
    }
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
    const qint64 directory = 2 * 46 + 7 + 9;
    EXPECT_LE(source->bytesRead.load(), 65'557 + directory);
    ASSERT_TRUE((*entries)[1].read());
    EXPECT_LE(source->bytesRead.load(), 65'557 + directory + 30 + 9 + 1);
}

TEST(ZipReader, FileArchiveStreamsEntriesLater)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.zip");
    QByteArray text;
    for (int i = 0; i < 200'000; ++i)
        text += QByteArray::number(i * 7919 % 100'003) + ' ';
    RawEntry deflated = RawEntry::deflated("numbers.txt", text);
    test::writeFile(path, craftZip({deflated, RawEntry::plain("note.txt", "note")}));

    auto entries = readZipFile(path);
    ASSERT_TRUE(entries);
    QByteArray streamed;
    QBuffer out(&streamed);
    out.open(QIODevice::WriteOnly);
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
    EXPECT_FALSE(safeEntryPath(QStringView(u"nul\0byte", 8)));
}
