#include "cli/cli_run.h"
#include "common/test_util.h"
#include "host/instance_lock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

void copyFolder(const QString& source, const QString& target)
{
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString to = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(file, to);
    }
    QDir().mkpath(target + "/assets");
}

const QString soundAsset = QStringLiteral("0b4c1a52-1111-4e5e-9a4c-3d2f1e0a9b8c.png");

} // namespace

// Export a folder, look into the archive, restore it over another folder in use.
TEST(CliBackup, ExportInspectRestore)
{
    QTemporaryDir tmp;
    const QString from = tmp.filePath("from"), to = tmp.filePath("to"), zip = tmp.filePath("b.zip");
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/sound"), from);
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/old"), to);
    writeFile(to + "/assets/unused.png", "nobody's");

    const CliRun exported = cli({"backup", "export", zip, "--data", from});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.startsWith("Backup saved: ")) << exported.out.toStdString();

    const CliRun inspected = cli({"backup", "inspect", zip, "--data", to});
    EXPECT_EQ(inspected.status, 0);
    EXPECT_TRUE(inspected.out.startsWith("This backup holds 2 boards, 3 cards and 1 images, exported "))
        << inspected.out.toStdString();
    EXPECT_TRUE(inspected.out.contains(
        "Restoring replaces everything on this device: 2 boards and their cards and images.\n"))
        << inspected.out.toStdString();

    const QByteArray before = readFile(to + "/board.json");
    const CliRun unconfirmed = cli({"backup", "restore", zip, "--data", to});
    EXPECT_EQ(unconfirmed.status, 2);
    EXPECT_TRUE(unconfirmed.err.contains("--yes"));
    {
        auto lock = InstanceLock::acquire(to);
        ASSERT_TRUE(lock);
        const CliRun refused = cli({"backup", "restore", zip, "--yes", "--data", to});
        EXPECT_EQ(refused.status, 3) << refused.err.toStdString();
    }
    EXPECT_EQ(readFile(to + "/board.json"), before);

    const CliRun restored = cli({"backup", "restore", zip, "--yes", "--data", to});
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(readFile(to + "/board.json"), readFile(from + "/board.json").trimmed());
    EXPECT_EQ(readFile(to + "/settings.json"), readFile(from + "/settings.json").trimmed());
    EXPECT_EQ(QDir(to + "/assets").entryList(QDir::Files), QStringList{soundAsset}) << "unused assets swept";
    EXPECT_EQ(readFile(to + "/assets/" + soundAsset), readFile(from + "/assets/" + soundAsset));
}

TEST(CliBackup, RefusesWhatIsNotABackup)
{
    QTemporaryDir tmp;
    const QString to = tmp.filePath("to");
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/sound"), to);
    const QByteArray before = readFile(to + "/board.json");
    writeFile(tmp.filePath("not.zip"), "hello");
    for (const char* action : {"inspect", "restore"}) {
        const CliRun run = cli({"backup", action, tmp.filePath("not.zip"), "--yes", "--data", to});
        EXPECT_EQ(run.status, 1) << action;
        EXPECT_TRUE(run.err.contains("Not a ZIP file")) << action << run.err.toStdString();
    }
    EXPECT_EQ(readFile(to + "/board.json"), before);
    EXPECT_EQ(cli({"backup", "unpack", "x.zip"}).status, 2);
}

// A backup whose board.json or settings.json is nested 100,000 deep is refused with a message,
// by inspect and by restore alike, and the folder it was to replace is left as it was.
TEST(CliBackup, DeeplyNestedDocumentsAreRefusedCleanly)
{
    REQUIRE_TOOL("python3");
    QTemporaryDir tmp;
    const QString from = tmp.filePath("from"), to = tmp.filePath("to"), zip = tmp.filePath("b.zip");
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/sound"), from);
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/old"), to);
    ASSERT_EQ(cli({"backup", "export", zip, "--data", from}).status, 0);
    writeFile(tmp.filePath("deep.json"), nestedJson(100'000));
    const QByteArray before = readFile(to + "/board.json");

    struct Case {
        const char* entry;
        const char* message;
    } cases[] = {{"board.json", "damaged"}, {"settings.json", "settings.json: nested too deeply"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString hostile = tmp.filePath(QStringLiteral("deep-%1.zip").arg(c.entry));
        const ToolRun made = runTool(
            "python3",
            {"-c",
             "import sys, zipfile\n"
             "src, dst, name, deep = sys.argv[1:5]\n"
             "with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as b:\n"
             "    for i in a.infolist():\n"
             "        b.writestr(i.filename, open(deep, 'rb').read() if i.filename == name else a.read(i))\n",
             zip, hostile, c.entry, tmp.filePath("deep.json")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        for (const char* action : {"inspect", "restore"}) {
            const CliRun run = cli({"backup", action, hostile, "--yes", "--data", to});
            EXPECT_EQ(run.status, 1) << action << run.out.toStdString() << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.message, Qt::CaseInsensitive)) << action << run.err.toStdString();
        }
        EXPECT_EQ(readFile(to + "/board.json"), before);
    }
}

// One byte flipped inside a picture: the archive still reads, --verify names the entry, and a
// restore refuses it by name and leaves the folder as it was.
TEST(CliBackup, VerifyAndRestoreNameTheDamagedEntry)
{
    QTemporaryDir tmp;
    const QString from = tmp.filePath("from"), to = tmp.filePath("to"), zip = tmp.filePath("b.zip");
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/sound"), from);
    copyFolder(QStringLiteral(PINORA_TEST_DATA "/cli/old"), to);
    ASSERT_EQ(cli({"backup", "export", zip, "--data", from}).status, 0);

    const CliRun sound = cli({"backup", "inspect", "--verify", zip, "--data", to});
    EXPECT_EQ(sound.status, 0) << sound.err.toStdString();
    EXPECT_TRUE(sound.out.contains("verified 4 entries")) << sound.out.toStdString();

    QByteArray bytes = readFile(zip);
    const QByteArray picture = readFile(from + "/assets/" + soundAsset);
    const qsizetype at = bytes.indexOf(picture);
    ASSERT_GE(at, 0);
    bytes[at + picture.size() / 2] = char(bytes[at + picture.size() / 2] ^ 0x01);
    writeFile(zip, bytes);
    const QString damaged = "Damaged ZIP entry: assets/" + soundAsset;

    EXPECT_EQ(cli({"backup", "inspect", zip, "--data", to}).status, 0)
        << "pictures are read only with --verify";
    const CliRun verified = cli({"backup", "inspect", "--verify", zip, "--data", to});
    EXPECT_EQ(verified.status, 1);
    EXPECT_TRUE(verified.err.contains(damaged)) << verified.err.toStdString();

    const QByteArray before = readFile(to + "/board.json");
    const QStringList assetsBefore = QDir(to + "/assets").entryList(QDir::Files | QDir::Hidden);
    const CliRun restored = cli({"backup", "restore", zip, "--yes", "--data", to});
    EXPECT_EQ(restored.status, 1);
    EXPECT_TRUE(restored.err.contains("Restore failed; nothing was changed: " + damaged))
        << restored.err.toStdString();
    EXPECT_EQ(readFile(to + "/board.json"), before);
    EXPECT_EQ(QDir(to + "/assets").entryList(QDir::Files | QDir::Hidden), assetsBefore);
}
