// Archives we write must open in the usual tools, and archives the usual tools write must
// open here: Info-ZIP's zip and unzip, and Python's zipfile.

#include "common/test_util.h"
#include "io/zip/zip_file_writer.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_records.h"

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
using pinora::test::ToolRun;
using pinora::test::runTool;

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
// it cannot seek back, so sizes and CRCs follow the data in data descriptors.
TEST(ZipInterop, ReadsInfoZipArchives)
{
    REQUIRE_TOOL("zip");
    QTemporaryDir dir;
    const auto files = sampleFiles();
    for (const auto& [name, data] : files)
        test::writeFile(dir.filePath(name), data);

    const QString seekable = dir.filePath("seekable.zip");
    const QString piped = dir.filePath("piped.zip");
    ASSERT_EQ(
        runTool(QStringLiteral("zip"),
            {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-D"), seekable, QStringLiteral("d")},
            dir.path())
            .exitCode,
        0);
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

    for (const QString& archive : {seekable, piped}) {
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
// fails only when that entry is read.
TEST(ZipInterop, ReadsPythonArchives)
{
    REQUIRE_TOOL("python3");
    QTemporaryDir dir;
    const auto files = sampleFiles();
    for (const auto& [name, data] : files)
        test::writeFile(dir.filePath(name), data);
    const QString archive = dir.filePath("python.zip");
    const char* script = R"(
import os, sys, zipfile
root, target = sys.argv[1], sys.argv[2]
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
    const ToolRun made = runTool(QStringLiteral("python3"),
                             {QStringLiteral("-c"), QString::fromUtf8(script), dir.path(), archive});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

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
