// Archives we write must open in the usual tools, and archives the usual tools write must
// open here: Info-ZIP's zip and unzip, and Python's zipfile.

#include "common/test_util.h"
#include "io/zip/zip_file_writer.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_records.h"
#include "io/zip/zip_writer.h"
#include "zip_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace pinora;
using pinora::test::runTool;
using pinora::test::ToolRun;

namespace {

QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(42);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// The files of a folder tree by relative path.
std::map<QString, QByteArray> sampleFiles()
{
    QByteArray numbers;
    for (int i = 0; i < 30'000; ++i)
        numbers += QByteArray::number(i) + '\n';
    return {
        {QStringLiteral("d/numbers.txt"), numbers},
        {QStringLiteral("d/Grüße 写真 🎉.txt"), QByteArray("non-ASCII name\n")},
        {QStringLiteral("d/sub/picture.png"), randomBytes(400'000)},
        {QStringLiteral("d/empty.txt"), QByteArray()},
    };
}

void expectSameFiles(const std::vector<ZipEntry>& entries, const std::map<QString, QByteArray>& files)
{
    std::map<QString, QByteArray> read;
    for (const auto& e : entries) {
        if (e.name().endsWith(u'/'))
            continue; // directory entries
        auto bytes = e.read();
        ASSERT_TRUE(bytes) << e.name().toStdString() << ": " << bytes.error().toStdString();
        read[e.name()] = *bytes;
    }
    EXPECT_EQ(read, files);
}

const char* inspectScript = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
out = {"bad": z.testzip(), "entries": []}
for i in z.infolist():
    out["entries"].append({"name": i.filename, "flags": i.flag_bits, "method": i.compress_type,
        "made": i.create_version, "system": i.create_system, "needed": i.extract_version,
        "extra": len(i.extra), "comment": len(i.comment), "external": i.external_attr,
        "time": list(i.date_time), "data": z.read(i).hex()})
print(json.dumps(out))
)";

} // namespace

TEST(ZipInterop, OurArchivesPassUnzipAndPython)
{
    REQUIRE_TOOL("unzip");
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.zip");
    const std::vector<std::pair<QString, QByteArray>> entries = {
        {QStringLiteral("manifest.json"), QByteArray("{\n  \"app\": \"pinora\"\n}")},
        {QStringLiteral("assets/Grüße 写真 🎉.png"), randomBytes(1'500'000)},
        {QStringLiteral("assets/empty.bin"), QByteArray()},
    };
    {
        ZipFileWriter writer(path, QDateTime(QDate(2024, 3, 9), QTime(14, 7, 31)));
        ASSERT_TRUE(writer.open());
        for (const auto& [name, data] : entries)
            ASSERT_TRUE(writer.addEntry(name, QByteArrayView(data)));
        ASSERT_TRUE(writer.commit());
    }

    const ToolRun test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString() << test.err.toStdString();

    // unzip 6.0 takes names of entries made on MS-DOS as code page 437 whatever their UTF-8
    // flag says, so only the ASCII names are compared after extracting; Python (below) and our
    // reader honour the flag. Backups only ever hold ASCII names.
    const QString extracted = dir.filePath("out");
    QStringList asciiNames;
    for (const auto& [name, data] : entries)
        if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
            asciiNames << name;
    const ToolRun extract =
        runTool(QStringLiteral("unzip"), QStringList{QStringLiteral("-q"), path} + asciiNames +
                                             QStringList{QStringLiteral("-d"), extracted});
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    for (const auto& [name, data] : entries) {
        if (asciiNames.contains(name)) {
            EXPECT_EQ(test::readFile(extracted + u'/' + name), data) << name.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(extracted + QStringLiteral("/assets/empty.bin")));

    const ToolRun python =
        runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(inspectScript), path});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(python.out).object();
    EXPECT_TRUE(report.value("bad").isNull());
    const QJsonArray listed = report.value("entries").toArray();
    ASSERT_EQ(listed.size(), static_cast<qsizetype>(entries.size()));
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QJsonObject e = listed[i].toObject();
        EXPECT_EQ(e.value("name").toString(), entries[i].first);
        EXPECT_EQ(QByteArray::fromHex(e.value("data").toString().toLatin1()), entries[i].second);
        EXPECT_EQ(e.value("flags").toInt(), 0x0800);
        EXPECT_EQ(e.value("method").toInt(), 0);
        EXPECT_EQ(e.value("made").toInt(), 20);
        EXPECT_EQ(e.value("system").toInt(), 0);
        EXPECT_EQ(e.value("needed").toInt(), 20);
        EXPECT_EQ(e.value("extra").toInt(), 0);
        EXPECT_EQ(e.value("comment").toInt(), 0);
        EXPECT_EQ(e.value("external").toInt(), 0);
        EXPECT_EQ(e.value("time").toArray(), QJsonArray({2024, 3, 9, 14, 7, 30}));
    }
}

// zip stores extra fields (timestamps, owners) in its headers and deflates; writing to a pipe
// it cannot seek back, so sizes and CRCs follow the data in data descriptors; -fz forces
// ZIP64 (extra fields and end record) on an archive of any size.
TEST(ZipInterop, ReadsInfoZipArchives)
{
    REQUIRE_TOOL("zip");
    QTemporaryDir dir;
    const auto files = sampleFiles();
    for (const auto& [name, data] : files)
        test::writeFile(dir.filePath(name), data);

    const QString seekable = dir.filePath("seekable.zip");
    const QString piped = dir.filePath("piped.zip");
    const QString forced = dir.filePath("forced64.zip");
    for (const QStringList& options : {QStringList{seekable}, QStringList{QStringLiteral("-fz"), forced}})
        ASSERT_EQ(runTool(QStringLiteral("zip"),
                          QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-D")} +
                              options + QStringList{QStringLiteral("d")},
                          dir.path())
                      .exitCode,
                  0);
    EXPECT_NE(test::readFile(forced).indexOf(QByteArray("PK\x06\x06", 4)), -1) << "a ZIP64 end record";
    // Standard output is a pipe here, which zip cannot seek back on.
    const ToolRun pipe = runTool(QStringLiteral("zip"),
                                 {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-D"),
                                  QStringLiteral("-"), QStringLiteral("d")},
                                 dir.path());
    ASSERT_EQ(pipe.exitCode, 0);
    test::writeFile(piped, pipe.out);
    // The piped archive really does use data descriptors (bit 3 of the local headers' flags).
    const QByteArray pipedBytes = test::readFile(piped);
    bool descriptors = false;
    for (qsizetype at = pipedBytes.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= pipedBytes.size();
         at = pipedBytes.indexOf("PK\x03\x04", at + 4))
        descriptors |= (zip_records::get16(pipedBytes.constData() + at + 6) & 0x0008) != 0;
    EXPECT_TRUE(descriptors);

    for (const QString& archive : {seekable, piped, forced}) {
        SCOPED_TRACE(archive.toStdString());
        auto entries = readZipFile(archive);
        ASSERT_TRUE(entries) << entries.error().toStdString();
        const bool deflated =
            std::any_of(entries->begin(), entries->end(), [](const ZipEntry& e) { return e.method() == 8; });
        EXPECT_TRUE(deflated);
        expectSameFiles(*entries, files);
    }
}

// Python keeps extra fields it is given in both headers, and can write a bzip2 entry, which
// fails only when that entry is read; with force_zip64 its local headers take ZIP64 sizes.
TEST(ZipInterop, ReadsPythonArchives)
{
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;
    const auto files = sampleFiles();
    for (const auto& [name, data] : files)
        test::writeFile(dir.filePath(name), data);
    const QString archive = dir.filePath("python.zip");
    const QString forced = dir.filePath("python64.zip");
    const char* script = R"(
import os, sys, zipfile
root, target, forced = sys.argv[1], sys.argv[2], sys.argv[3]
with zipfile.ZipFile(forced, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, _, names in os.walk(os.path.join(root, "d")):
        for n in sorted(names):
            path = os.path.join(folder, n)
            with open(path, "rb") as f, z.open(os.path.relpath(path, root), "w", force_zip64=True) as out:
                out.write(f.read())
with zipfile.ZipFile(target, "w") as z:
    for folder, _, names in os.walk(os.path.join(root, "d")):
        for n in sorted(names):
            path = os.path.join(folder, n)
            info = zipfile.ZipInfo(os.path.relpath(path, root), (2024, 3, 9, 14, 7, 30))
            info.compress_type = zipfile.ZIP_DEFLATED if n.endswith(".txt") else zipfile.ZIP_STORED
            info.extra = b"UT\x05\x00\x03\x00\x10\x00\x00" + b"\xfe\xca\x04\x00abcd"
            with open(path, "rb") as f:
                z.writestr(info, f.read())
    z.writestr(zipfile.ZipInfo("d/packed ünï.bz2"), b"bzip2 data " * 100, compress_type=zipfile.ZIP_BZIP2)
    z.comment = b"made by python " * 100
)";
    const ToolRun made = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                                             dir.path(), archive, forced});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    EXPECT_EQ(test::field(test::readFile(forced), 28, 2), 20u) << "a ZIP64 extra field in the local header";
    auto forcedEntries = readZipFile(forced);
    ASSERT_TRUE(forcedEntries) << forcedEntries.error().toStdString();
    expectSameFiles(*forcedEntries, files);

    auto entries = readZipFile(archive);
    ASSERT_TRUE(entries) << entries.error().toStdString();
    ASSERT_EQ(entries->size(), files.size() + 1);
    const ZipEntry& bzip = entries->back();
    EXPECT_EQ(bzip.name(), QStringLiteral("d/packed ünï.bz2"));
    EXPECT_EQ(bzip.method(), 12);
    auto refused = bzip.read();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("Unsupported ZIP compression method 12 in d/packed ünï.bz2"));

    entries->pop_back();
    expectSameFiles(*entries, files);
}

namespace {

// Zeros of a given length, as a file of that size would hand them out.
class ZeroSource : public QIODevice {
public:
    explicit ZeroSource(qint64 size) : m_size(size) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 len) override
    {
        const qint64 n = std::min(len, m_size - pos());
        std::fill_n(data, n, '\0');
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
};

const char* zip64Script = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
infos = z.infolist()
out = {"bad": z.testzip(), "count": len(infos), "sizes": sum(i.file_size for i in infos),
       "last": infos[-1].filename, "lastData": z.read(infos[-1]).hex()}
print(json.dumps(out))
)";

// unzip tests every entry's CRC; Python lists, reads and checks every entry.
void expectToolsAccept(const QString& path, qint64 count, qint64 totalSize, const QString& lastName,
                       const QByteArray& lastData)
{
    const ToolRun test = runTool(QStringLiteral("unzip"), {QStringLiteral("-tqq"), path});
    EXPECT_EQ(test.exitCode, 0) << test.out.left(2000).toStdString() << test.err.toStdString();
    const ToolRun last = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, lastName});
    EXPECT_EQ(last.exitCode, 0) << last.err.toStdString();
    EXPECT_EQ(last.out, lastData);

    const ToolRun python =
        runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(zip64Script), path});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(python.out).object();
    EXPECT_TRUE(report.value("bad").isNull()) << python.out.toStdString();
    EXPECT_EQ(report.value("count").toInteger(), count);
    EXPECT_EQ(report.value("sizes").toInteger(), totalSize);
    EXPECT_EQ(report.value("last").toString(), lastName);
    EXPECT_EQ(QByteArray::fromHex(report.value("lastData").toString().toLatin1()), lastData);
}

} // namespace

// ZIP64 written by us, in the forms short of 4 GiB: 65,535 entries (the count in the ZIP64
// end record) and an entry streamed to a pipe (ZIP64 sizes in a data descriptor).
TEST(ZipInterop, OurZip64ArchivesPassUnzipAndPython)
{
    REQUIRE_TOOL("unzip");
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;

    const QString many = dir.filePath("many.zip");
    {
        ZipFileWriter writer(many);
        ASSERT_TRUE(writer.open());
        for (int i = 0; i < 0xFFFF; ++i)
            ASSERT_TRUE(writer.addEntry(QStringLiteral("assets/%1.png").arg(i), QByteArrayView("p", 1)));
        ASSERT_TRUE(writer.commit());
    }
    expectToolsAccept(many, 0xFFFF, 0xFFFF, QStringLiteral("assets/65534.png"), "p");

    const QString piped = dir.filePath("piped.zip");
    const QByteArray big = randomBytes(ZipWriter::gatherLimit + 1'000'003);
    {
        test::SequentialSink pipe;
        ZipWriter writer(pipe);
        QBuffer source;
        source.setData(big);
        source.open(QIODevice::ReadOnly);
        ASSERT_TRUE(writer.addEntry(QStringLiteral("big.bin"), source));
        ASSERT_TRUE(writer.addEntry(QStringLiteral("after.txt"), QByteArrayView("after")));
        ASSERT_TRUE(writer.finish());
        test::writeFile(piped, pipe.bytes);
    }
    expectToolsAccept(piped, 2, big.size() + 5, QStringLiteral("after.txt"), "after");
    const ToolRun bigOut =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), piped, QStringLiteral("big.bin")});
    EXPECT_TRUE(bigOut.out == big);
}

// Over 4 GiB for real: an entry of 4 GiB and a little more (sizes in ZIP64 extra fields), an
// entry after it (its offset in one) and the directory beyond 4 GiB (ZIP64 end record). The
// entry is zeros written as holes, so the file takes next to no disk; reading it through five
// times (ours, unzip twice, Python) takes about a minute on two cores, so it runs on request.
TEST(ZipInterop, ArchiveOverFourGiB)
{
    if (qEnvironmentVariableIntValue("PINORA_LARGE_TESTS") != 1)
        GTEST_SKIP() << "reads 4 GiB five times; set PINORA_LARGE_TESTS=1 to run it";
    REQUIRE_TOOL("unzip");
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;
    const QString path = dir.filePath("large.zip");
    const qint64 bigSize = (qint64(1) << 32) + 12345;
    {
        test::SparseFile file(path);
        ASSERT_TRUE(file.isOpen());
        ZipWriter writer(file);
        ZeroSource zeros(bigSize);
        ASSERT_TRUE(writer.addEntry(QStringLiteral("big.bin"), zeros));
        ASSERT_TRUE(writer.addEntry(QStringLiteral("after.txt"), QByteArrayView("after")));
        ASSERT_TRUE(writer.finish());
    }
    ASSERT_GT(QFileInfo(path).size(), bigSize);

    auto entries = readZipFile(path);
    ASSERT_TRUE(entries) << entries.error().toStdString();
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].size(), quint64(bigSize));
    EXPECT_TRUE((*entries)[0].verify());
    EXPECT_EQ(*(*entries)[1].read(), "after");

    expectToolsAccept(path, 2, bigSize + 5, QStringLiteral("after.txt"), "after");
    // Extracted whole through a pipe: every byte comes out.
    const ToolRun counted =
        runTool(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("unzip -p \"$0\" big.bin | wc -c"), path});
    EXPECT_EQ(counted.out.trimmed().toLongLong(), bigSize);
}
