// Backups against the tools people open them with: ours pass Info-ZIP's unzip and Python's
// zipfile, and a backup unpacked and packed again by either (deflated, extra fields, data
// descriptors) restores to the same boards and pictures.

#include "backup_fixture.h"
#include "common/test_util.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_reader.h"
#include "io/backup/backup_restore.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

// Fills n / 4 32-bit words from a generator with a fixed seed, so each run exports the same bytes;
// for 300'000 that is 75'000 words, covering every byte. Random bytes barely deflate, unlike the
// 50'000 repeated bytes of the second picture.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

const QString assetA = QStringLiteral("aaaaaaaa-1111-4e5e-9a4c-3d2f1e0a9b8c");
const QString assetB = QStringLiteral("bbbbbbbb-2222-4e5e-9a4c-3d2f1e0a9b8c");

// A device whose board has non-ASCII text and two pictures, exported to `zip`.
struct Exported {
    // Declared before zip, so the device and its temp directory exist when the archive path is
    // built inside it, and the archive is removed with them.
    Device device;
    QString zip = device.path("backup.zip");
    Exported()
    {
        device.put(assetA, randomBytes(300'000, 1));
        device.put(assetB, QByteArray(50'000, 'b'), QStringLiteral("image/jpeg"));
        // The root holds an image of assetA and a note with German, Chinese and emoji text; board
        // b, whose name has non-ASCII letters, holds an image of assetB.
        device.board.replaceState(
            stateFrom(boardState(imageCard("n1", assetA) + "," +
                                     card("n2", "text", R"({"html":"<p>Grüße 写真 🎉</p>","fontSize":15})"),
                                 R"(,"b":{"id":"b","name":"Reisen ünï","parentBoardId":"h"})",
                                 R"(,"b":[)" + imageCard("n3", assetB) + "]")));
        // A non-default toolbar position, so a restore that drops settings.json fails
        // expectRestoresLike.
        Settings settings;
        settings.toolbarPosition = QStringLiteral("bottom");
        auto r = exportBackup(device.board.state(), settings, device.assets, zip);
        EXPECT_TRUE(r) << (r ? "" : r.error().toStdString());
    }
};

// Reads the archive and restores it into a fresh device with no sweep. It then requires the same
// saved document JSON, the same asset file names (sorted by name) with the same bytes, and the
// exported toolbar setting. A failed ASSERT here ends only this helper, so the calling test still
// goes on to its next archive.
void expectRestoresLike(const QString& archive, Exported& source)
{
    auto read = readBackup(archive);
    ASSERT_TRUE(read) << read.error().toStdString();
    Device target;
    ASSERT_TRUE(restoreBackup(*read, target.board, target.settings, target.assets, nullptr));
    EXPECT_EQ(savedStateJson(target.board.state()), savedStateJson(source.device.board.state()));
    EXPECT_EQ(target.assetFiles(), source.device.assetFiles());
    for (const QString& f : source.device.assetFiles())
        EXPECT_EQ(target.assetFile(f), source.device.assetFile(f)) << f.toStdString();
    EXPECT_EQ(target.settings.settings().toolbarPosition, "bottom");
}

} // namespace

TEST(BackupInterop, OurBackupsPassUnzipAndPython)
{
    REQUIRE_TOOL("unzip");
    REQUIRE_TOOL("python3");
    Exported e;
    // unzip -t checks the CRC of every entry without writing any files.
    const ToolRun test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), e.zip});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString() << test.err.toStdString();
    EXPECT_TRUE(test.out.contains("No errors detected")) << test.out.toStdString();

    const char* script = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
board = json.loads(z.read("board.json").decode("utf-8"))
print(json.dumps({"bad": bad, "names": z.namelist(), "board": board["boards"]["b"]["name"],
                  "manifest": json.loads(z.read("manifest.json"))["assets"]}))
)";
    const ToolRun python =
        runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), e.zip});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QString out = QString::fromUtf8(python.out);
    EXPECT_TRUE(out.contains(R"("bad": null)")) << out.toStdString();
    EXPECT_TRUE(out.contains(R"("board": "Reisen \u00fcn\u00ef")")) << out.toStdString();
    // Entry order is part of the check: the three JSON files come first, then the pictures in
    // asset order, each named by its id with an extension from its mime type.
    EXPECT_TRUE(out.contains(R"("names": ["manifest.json", "board.json", "settings.json", "assets/)" +
                             assetA + ".png\", \"assets/" + assetB + ".jpg\"]"))
        << out.toStdString();
}

// Unpacked with unzip and packed again by zip: writing to a pipe (deflated entries, extra
// fields and data descriptors), and with ZIP64 forced (-fz: ZIP64 extra fields and end record).
TEST(BackupInterop, RestoresBackupRepackedByInfoZip)
{
    REQUIRE_TOOL("unzip");
    REQUIRE_TOOL("zip");
    Exported e;
    const QString unpacked = e.device.path("unpacked");
    ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), e.zip, QStringLiteral("-d"), unpacked})
                  .exitCode,
              0);
    // Named explicitly, so the repacked archives keep our entry order; -D leaves out directory
    // entries, so assets/ contributes only its files.
    const QStringList names{QStringLiteral("manifest.json"), QStringLiteral("board.json"),
                            QStringLiteral("settings.json"), QStringLiteral("assets")};
    // Standard output is a pipe, so zip writes data descriptors.
    const ToolRun named =
        runTool(QStringLiteral("zip"), QStringList{"-q", "-r", "-D", "-"} + names, unpacked);
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    const QString archive = e.device.path("repacked.zip");
    writeFile(archive, named.out);
    // Without this check the test could pass without ever reading a data descriptor.
    ASSERT_NE(named.out.indexOf(QByteArray("PK\x07\x08", 4)), -1) << "data descriptors written to a pipe";
    expectRestoresLike(archive, e);

    const QString forced = e.device.path("forced64.zip");
    const ToolRun zip64 =
        runTool(QStringLiteral("zip"), QStringList{"-q", "-r", "-D", "-fz", forced} + names, unpacked);
    ASSERT_EQ(zip64.exitCode, 0) << zip64.err.toStdString();
    ASSERT_NE(readFile(forced).indexOf(QByteArray("PK\x06\x06", 4)), -1) << "a ZIP64 end record";
    expectRestoresLike(forced, e);
}

// Python's zipfile, deflating, with extra fields in both headers or with ZIP64 forced; a bzip2
// entry among the assets fails only when the restore reaches it, and then changes nothing.
TEST(BackupInterop, RestoresBackupRepackedByPython)
{
    REQUIRE_TOOL("python3");
    Exported e;
    const QString archive = e.device.path("python.zip");
    const QString forced = e.device.path("python64.zip");
    const QString bzip = e.device.path("bzip.zip");
    // Makes three archives from ours. forced is deflated with every entry marked ZIP64 while
    // written. target is deflated with a fixed timestamp and a hand-set UT extra field. bzip
    // stores every entry except the .jpg, which is bzip2-compressed.
    const char* script = R"(
import sys, zipfile
source, target, forced, bzip = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
src = zipfile.ZipFile(source)
with zipfile.ZipFile(forced, "w", zipfile.ZIP_DEFLATED) as f:
    for n in src.namelist():
        with f.open(n, "w", force_zip64=True) as out:
            out.write(src.read(n))
with zipfile.ZipFile(target, "w") as z, zipfile.ZipFile(bzip, "w") as b:
    for n in src.namelist():
        info = zipfile.ZipInfo(n, (2024, 3, 9, 14, 7, 30))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.extra = b"UT\x05\x00\x03\x00\x10\x00\x00"
        z.writestr(info, src.read(n))
        b.writestr(n, src.read(n), compress_type=zipfile.ZIP_BZIP2 if n.endswith(".jpg") else zipfile.ZIP_STORED)
)";
    const ToolRun made = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                                             e.zip, archive, forced, bzip});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    expectRestoresLike(archive, e);
    expectRestoresLike(forced, e);

    auto read = readBackup(bzip);
    ASSERT_TRUE(read) << "the bzip2 entry is not read until the restore";
    Device target;
    // A target with a known board of its own, to compare against after the failed restore.
    target.board.replaceState(stateFrom(boardState({})));
    const State before = target.board.state();
    auto restored = restoreBackup(*read, target.board, target.settings, target.assets, nullptr);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), "Unsupported ZIP compression method 12 in assets/" + assetB + ".jpg");
    // The stored .png entry comes before the .jpg, so it can be read first; the empty folder shows
    // that none of it is kept once the later entry fails.
    EXPECT_TRUE(identical(target.board.state(), before));
    EXPECT_TRUE(target.assetFiles().isEmpty());
}
