#include "common/test_util.h"
#include "io/zip/dos_time.h"
#include "io/zip/zip_file_writer.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"
#include "zip_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::test::field;
using pinora::test::SequentialSink;
using pinora::zip_records::get64;

namespace {

const QDateTime march9 = QDateTime(QDate(2024, 3, 9), QTime(14, 7, 31));

QByteArray randomBytes(qsizetype n, quint32 seed = 7)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// A source that claims `size` bytes and fails after handing out `failAfter` of them.
class FakeSource : public QIODevice {
public:
    FakeSource(qint64 size, qint64 failAfter) : m_size(size), m_failAfter(failAfter)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 len) override
    {
        if (pos() >= m_failAfter) {
            setErrorString(QStringLiteral("disk on fire"));
            return -1;
        }
        const qint64 n = std::min(len, m_failAfter - pos());
        std::fill_n(data, n, 'x');
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_failAfter;
};

// A seekable output that keeps nothing, so only the writer's own memory shows.
class DiscardingSink : public QIODevice {
public:
    DiscardingSink() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

// Resident memory now, from /proc; -1 where there is none.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

// Generates `size` bytes and records the most memory resident while they are read.
class GeneratedSource : public QIODevice {
public:
    explicit GeneratedSource(qint64 size) : m_size(size) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return m_size; }
    qint64 peakResident = 0;

protected:
    qint64 readData(char* data, qint64 len) override
    {
        const qint64 n = std::min(len, m_size - pos());
        std::fill_n(data, n, static_cast<char>(pos() & 0x7F));
        peakResident = std::max(peakResident, residentBytes());
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
};

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone)
{
    auto zip = writeZip({}, march9);
    ASSERT_TRUE(zip);
    EXPECT_EQ(*zip, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    auto entries = readZip(*zip);
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
}

TEST(ZipWriter, RecordsFollowTheLayout)
{
    auto written = writeZip({{QStringLiteral("abc"), QStringLiteral("abc")}}, march9);
    ASSERT_TRUE(written);
    const QByteArray& zip = *written;
    ASSERT_EQ(zip.size(), 30 + 3 + 3 + 46 + 3 + 22);

    struct Field {
        const char* what;
        qsizetype at;
        int width;
        quint32 value;
    };
    const qsizetype central = 36;
    const qsizetype end = central + 49;
    const Field fields[] = {
        {"local signature", 0, 4, 0x04034B50},
        {"local version needed", 4, 2, 20},
        {"local flags", 6, 2, 0x0800},
        {"local method", 8, 2, 0},
        {"local time", 10, 2, 0x70EF},
        {"local date", 12, 2, 0x5869},
        {"local crc", 14, 4, 0x352441C2},
        {"local compressed", 18, 4, 3},
        {"local size", 22, 4, 3},
        {"local name length", 26, 2, 3},
        {"local extra", 28, 2, 0},
        {"central signature", central, 4, 0x02014B50},
        {"made by", central + 4, 2, 20},
        {"central version", central + 6, 2, 20},
        {"central flags", central + 8, 2, 0x0800},
        {"central method", central + 10, 2, 0},
        {"central time", central + 12, 2, 0x70EF},
        {"central date", central + 14, 2, 0x5869},
        {"central crc", central + 16, 4, 0x352441C2},
        {"central compressed", central + 20, 4, 3},
        {"central size", central + 24, 4, 3},
        {"central name length", central + 28, 2, 3},
        {"central extra", central + 30, 2, 0},
        {"comment length", central + 32, 2, 0},
        {"disk start", central + 34, 2, 0},
        {"internal attributes", central + 36, 2, 0},
        {"external attributes", central + 38, 4, 0},
        {"local offset", central + 42, 4, 0},
        {"end signature", end, 4, 0x06054B50},
        {"this disk", end + 4, 2, 0},
        {"directory disk", end + 6, 2, 0},
        {"entries here", end + 8, 2, 1},
        {"total entries", end + 10, 2, 1},
        {"directory size", end + 12, 4, 49},
        {"directory offset", end + 16, 4, 36},
        {"archive comment", end + 20, 2, 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(field(zip, f.at, f.width), f.value) << f.what;
    EXPECT_EQ(zip.mid(30, 6), "abcabc");
    EXPECT_EQ(zip.mid(central + 46, 3), "abc");
}

TEST(ZipWriter, DosTimestamps)
{
    struct Case {
        QDateTime moment;
        quint16 time;
        quint16 date;
    };
    const Case cases[] = {
        {march9, 0x70EF, 0x5869},
        {QDateTime(QDate(2024, 3, 9), QTime(14, 7, 30)), 0x70EF, 0x5869}, // two-second steps
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), 0x0000, 0x0021},
        {QDateTime(QDate(1970, 1, 1), QTime(12, 0, 0)), 0x0000, 0x0021}, // before DOS time: its start
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59)), 0xBF7D, 0xFF9F},
        {QDateTime(QDate(2200, 6, 1), QTime(1, 2, 3)), 0xBF7D, 0xFF9F}, // after: its end
    };
    for (const auto& c : cases) {
        const DosTimestamp stamp = toDosTimestamp(c.moment);
        EXPECT_EQ(stamp.time, c.time) << c.moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(stamp.date, c.date) << c.moment.toString(Qt::ISODate).toStdString();
    }
    // The stamp is local wall-clock time, whatever zone the moment is given in.
    EXPECT_EQ(toDosTimestamp(march9.toUTC()), toDosTimestamp(march9));
}

TEST(ZipWriter, EntriesReadBackInOrder)
{
    const QByteArray binary = randomBytes(300'000);
    const std::vector<ZipEntryToWrite> entries = {
        {QStringLiteral("manifest.json"), QStringLiteral("{\"app\":\"pinora\"}")},
        {QStringLiteral("notes/Grüße 日本 🎉.txt"), QStringLiteral("ünïcödé text")},
        {QStringLiteral("assets/empty.bin"), QByteArray()},
        {QStringLiteral("assets/blob.bin"), binary},
    };
    auto zip = writeZip(entries, march9);
    ASSERT_TRUE(zip);
    auto read = readZip(*zip);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = (*read)[i];
        EXPECT_EQ(e.name(), entries[i].name);
        EXPECT_EQ(e.size(), static_cast<quint32>(entries[i].data.size()));
        auto bytes = e.read();
        ASSERT_TRUE(bytes) << bytes.error().toStdString();
        EXPECT_EQ(*bytes, entries[i].data) << e.name().toStdString();
    }
}

// Streamed entries, to a seekable file or to a pipe-like output, give the very bytes of the
// in-memory archive.
TEST(ZipWriter, StreamingGivesTheSameBytes)
{
    const QByteArray big = randomBytes(3 * 1024 * 1024 + 123, 11); // several copy pieces
    const QByteArray small = "tiny";
    auto expected =
        writeZip({{QStringLiteral("big.bin"), big}, {QStringLiteral("small.txt"), small}}, march9);
    ASSERT_TRUE(expected);

    const auto addAll = [&](ZipWriter& writer) {
        QBuffer bigSource, smallSource;
        bigSource.setData(big);
        smallSource.setData(small);
        bigSource.open(QIODevice::ReadOnly);
        smallSource.open(QIODevice::ReadOnly);
        ASSERT_TRUE(writer.addEntry(QStringLiteral("big.bin"), bigSource));
        ASSERT_TRUE(writer.addEntry(QStringLiteral("small.txt"), smallSource));
        ASSERT_TRUE(writer.finish());
    };

    QTemporaryDir dir;
    QFile file(dir.filePath("out.zip"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    {
        ZipWriter writer(file, march9);
        addAll(writer);
        EXPECT_EQ(writer.bytesWritten(), expected->size());
    }
    file.close();
    EXPECT_EQ(test::readFile(file.fileName()), *expected);

    SequentialSink pipe;
    ZipWriter pipeWriter(pipe, march9);
    addAll(pipeWriter);
    EXPECT_EQ(pipe.bytes, *expected);
}

// On a pipe an entry is gathered before a byte of it goes out, so a source that fails costs
// only that entry.
TEST(ZipWriter, FailingSourceOnAPipeCostsOnlyItsEntry)
{
    SequentialSink pipe;
    ZipWriter writer(pipe, march9);
    ASSERT_TRUE(writer.addEntry(QStringLiteral("a.txt"), QByteArrayView("alpha")));
    FakeSource broken(4096, 1000);
    auto r = writer.addEntry(QStringLiteral("broken.bin"), broken);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), QStringLiteral("Could not read broken.bin: disk on fire"));
    ASSERT_TRUE(writer.addEntry(QStringLiteral("b.txt"), QByteArrayView("beta")));
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(pipe.bytes, *writeZip({{QStringLiteral("a.txt"), QByteArray("alpha")},
                                     {QStringLiteral("b.txt"), QByteArray("beta")}},
                                    march9));
}

TEST(ZipWriter, StreamsLargeEntriesInBoundedMemory)
{
    const qint64 baseline = residentBytes();
    if (baseline < 0)
        GTEST_SKIP() << "no /proc/self/statm to read resident memory from";
    DiscardingSink sink;
    ZipWriter writer(sink);
    qint64 peak = 0;
    for (int i = 0; i < 2; ++i) {
        GeneratedSource source(160 * 1024 * 1024);
        ASSERT_TRUE(writer.addEntry(QStringLiteral("large%1.bin").arg(i), source));
        peak = std::max(peak, source.peakResident);
    }
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.bytesWritten(), 2 * (30 + 10 + 160 * 1024 * 1024 + 46 + 10) + 22);
    EXPECT_LT(peak - baseline, 16 * 1024 * 1024);
}

// 65,534 entries is the most a plain archive holds; one more and the count moves into the
// ZIP64 end record, found through its locator, with the markers left in the plain record.
TEST(ZipWriter, EntryCountSwitchesToZip64)
{
    using namespace zip_records;
    for (const int count : {0xFFFE, 0xFFFF}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ZipWriter writer(buffer);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(writer.addEntry(QString::number(i, 36), QByteArrayView("x", 1)));
        ASSERT_TRUE(writer.finish());
        const qsizetype end = bytes.size() - 22;
        const bool zip64 = count > 0xFFFE;
        EXPECT_EQ(field(bytes, end + 10, 2), zip64 ? 0xFFFFu : quint32(count)) << count;
        EXPECT_EQ(field(bytes, end - 20, 4) == zip64LocatorSignature, zip64) << count;
        if (zip64) {
            const qsizetype record = end - 20 - 56;
            EXPECT_EQ(field(bytes, end - 20 + 8, 4), quint32(record));
            EXPECT_EQ(field(bytes, record, 4), zip64EndRecordSignature);
            EXPECT_EQ(field(bytes, record + 32, 4), quint32(count));
            EXPECT_EQ(get64(bytes.constData() + record + 48), field(bytes, end + 16, 4));
        }
        auto all = readZip(bytes);
        ASSERT_TRUE(all) << all.error().toStdString();
        ASSERT_EQ(all->size(), size_t(count));
        EXPECT_EQ(all->back().name(), QString::number(count - 1, 36));
        EXPECT_EQ(*all->back().read(), "x");
    }
}

// On an output that cannot seek, an entry longer than the writer gathers in memory streams
// with a data descriptor after it, its sizes in 8 bytes.
TEST(ZipWriter, LongEntriesOnAPipeGetDataDescriptors)
{
    using namespace zip_records;
    const qint64 size = ZipWriter::gatherLimit + 3 * 1024 * 1024 + 5;
    SequentialSink pipe;
    ZipWriter writer(pipe, march9);
    ASSERT_TRUE(writer.addEntry(QStringLiteral("a.txt"), QByteArrayView("alpha")));
    GeneratedSource source(size);
    ASSERT_TRUE(writer.addEntry(QStringLiteral("long.bin"), source));
    ASSERT_TRUE(writer.finish());

    const QByteArray& zip = pipe.bytes;
    const qsizetype local = 30 + 5 + 5;
    EXPECT_EQ(field(zip, local + 6, 2), 0x0808u) << "flags: UTF-8 name, data descriptor";
    EXPECT_EQ(field(zip, local + 4, 2), 45u);
    EXPECT_EQ(field(zip, local + 28, 2), 20u) << "ZIP64 extra field";
    const qsizetype descriptor = local + 30 + 8 + 20 + size;
    EXPECT_EQ(field(zip, descriptor, 4), dataDescriptorSignature);
    EXPECT_EQ(get64(zip.constData() + descriptor + 8), quint64(size));
    EXPECT_EQ(get64(zip.constData() + descriptor + 16), quint64(size));

    auto entries = readZip(zip);
    ASSERT_TRUE(entries) << entries.error().toStdString();
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[1].size(), quint64(size));
    EXPECT_TRUE((*entries)[1].verify());
    EXPECT_EQ(*(*entries)[0].read(), "alpha");
}

TEST(ZipWriter, RefusesWhatNoArchiveCanHold)
{
    const QString tooLarge = QStringLiteral("Backup too large for a plain ZIP");

    // A name whose length does not fit its 16-bit field.
    auto longName = writeZip({{QString(0x10000, u'n'), QByteArray("x")}});
    ASSERT_FALSE(longName);
    EXPECT_EQ(longName.error(), tooLarge);
    EXPECT_TRUE(writeZip({{QString(0xFFFF, u'n'), QByteArray("x")}}));

    // The file system's own limit (FAT's 4 GiB), with nothing written past it.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    ZipWriter writer(buffer);
    writer.setSizeLimit(1000);
    ASSERT_TRUE(writer.addEntry(QStringLiteral("a"), QByteArrayView(QByteArray(500, 'a'))));
    auto r = writer.addEntry(QStringLiteral("b"), QByteArrayView(QByteArray(500, 'b')));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), tooLarge);
    EXPECT_LE(out.size(), 1000);
    // A failed writer stays failed.
    EXPECT_EQ(writer.finish().error(), tooLarge);
}

TEST(ZipFileWriter, ReplacesTheTargetOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("backup.zip");
    test::writeFile(target, "previous backup");
    const QByteArray asset = randomBytes(2 * 1024 * 1024, 3);
    test::writeFile(dir.filePath("asset.png"), asset);

    {
        ZipFileWriter writer(target, march9);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.addEntry(QStringLiteral("manifest.json"), QByteArrayView("{}")));
        ASSERT_TRUE(writer.addFile(QStringLiteral("assets/a.png"), dir.filePath("asset.png")));
        // Until the commit the old file stays as it was.
        EXPECT_EQ(test::readFile(target), "previous backup");
        ASSERT_TRUE(writer.commit());
    }
    auto expected = writeZip(
        {{QStringLiteral("manifest.json"), QByteArray("{}")}, {QStringLiteral("assets/a.png"), asset}},
        march9);
    EXPECT_EQ(test::readFile(target), *expected);
    EXPECT_EQ(filesIn(dir.path()), QStringList({"asset.png", "backup.zip"}));
}

TEST(ZipFileWriter, FailureLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("existing.zip");
    test::writeFile(existing, "keep me");

    struct Case {
        const char* what;
        QString target;
        std::function<std::expected<void, QString>(ZipFileWriter&)> spoil;
        QString error;
    };
    const Case cases[] = {
        {"source fails halfway", existing,
         [](ZipFileWriter& w) {
             FakeSource source(5 * 1024 * 1024, 3 * 1024 * 1024);
             return w.addEntry(QStringLiteral("broken.bin"), source);
         },
         QStringLiteral("Could not read broken.bin: disk on fire")},
        {"name too long", dir.filePath("new.zip"),
         [](ZipFileWriter& w) { return w.addEntry(QString(0x10000, u'n'), QByteArrayView("x")); },
         QStringLiteral("Backup too large for a plain ZIP")},
        {"abandoned", dir.filePath("abandoned.zip"),
         [](ZipFileWriter&) -> std::expected<void, QString> {
             return std::unexpected(QStringLiteral("given up"));
         },
         QStringLiteral("given up")},
    };
    for (const auto& c : cases) {
        {
            ZipFileWriter writer(c.target);
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.addEntry(QStringLiteral("first.txt"), QByteArrayView("first")));
            auto r = c.spoil(writer);
            ASSERT_FALSE(r) << c.what;
            EXPECT_EQ(r.error(), c.error) << c.what;
            if (QString(c.what) != "abandoned") {
                EXPECT_FALSE(writer.commit()) << c.what;
            }
        }
        EXPECT_EQ(filesIn(dir.path()), QStringList({"existing.zip"})) << c.what;
        EXPECT_EQ(test::readFile(existing), "keep me") << c.what;
    }
}

TEST(ZipFileWriter, UnreadableFileIsSkippedNotFatal)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("backup.zip");
    ZipFileWriter writer(target, march9);
    ASSERT_TRUE(writer.open());
    auto missing = writer.addFile(QStringLiteral("assets/gone.png"), dir.filePath("gone.png"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Could not read ")));
    ASSERT_TRUE(writer.addEntry(QStringLiteral("board.json"), QByteArrayView("{}")));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(test::readFile(target), *writeZip({{QStringLiteral("board.json"), QByteArray("{}")}}, march9));
}

TEST(ZipFileWriter, UnwritableFolderFails)
{
    QTemporaryDir dir;
    ZipFileWriter writer(dir.filePath("no/such/folder/backup.zip"));
    auto r = writer.open();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().startsWith(QStringLiteral("Could not write ")));
}
