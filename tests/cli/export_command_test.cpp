#include "cli/cli_run.h"
#include "common/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kTree = QStringLiteral(PINORA_TEST_DATA "/export/tree");

// A digest of every file under a folder, names included.
QByteArray folderDigest(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& f : files) {
        hash.addData(f.toUtf8());
        hash.addData(pinora::test::readFile(f));
    }
    return hash.result();
}

int fileCount(const QString& root)
{
    int n = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

TEST(CliExport, WritesTheFolderOfABoardByNameOrIdAndLeavesTheDataAlone)
{
    QTemporaryDir tmp;
    const QByteArray before = folderDigest(kTree);
    for (const QString& board : {QStringLiteral("Home"), QStringLiteral("p")}) {
        const QString out = tmp.filePath(board);
        const CliRun run = cli({"export", board, "--format", "folder", "--out", out, "--data", kTree});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString top = board == "p" ? "Plans" : "Home";
        EXPECT_TRUE(QFileInfo::exists(out + '/' + top + ".canvas"));
        EXPECT_TRUE(QFileInfo::exists(out + '/' + top + ".md"));
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("exported %1 boards as %2 files to ")
                                           .arg(board == "p" ? 2 : 6)
                                           .arg(fileCount(out))))
            << run.out.toStdString();
    }
    // The missing picture is named, and the export goes on without it.
    const CliRun home =
        cli({"export", "h", "--format", "folder", "--out", tmp.filePath("again"), "--data", kTree});
    EXPECT_TRUE(home.err.contains(u"picture missing: card mi on board \u201cHome\u201d"))
        << home.err.toStdString();
    EXPECT_EQ(folderDigest(kTree), before);
}

TEST(CliExport, RefusesWhatItCannotDo)
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath("out");
    const struct {
        QStringList arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"export", "Ideas", "--format", "folder", "--out", out},
         1,
         "2 boards are named \"Ideas\"; give one of their ids: i1, i2"},
        {{"export", "Nothing", "--format", "folder", "--out", out}, 1, "there is no board named"},
        {{"export", "c", "--format", "folder", "--out", out}, 1, "board c is a column"},
        {{"export", "Home", "--format", "folder"}, 2, "--out is required"},
        {{"export", "Home", "--format", "zip", "--out", out}, 2, "--format must be"},
        {{"export", "--format", "folder", "--out", out}, 2, "expected one board name or id"},
        {{"export", "Home", "--format", "folder", "--out", tmp.filePath("no/such")}, 1, "There is no folder"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.arguments + QStringList{"--data", kTree});
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(CliExport, ADiskThatFillsUpLeavesNothingBehind)
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath("out");
    // Files may grow to 4 KiB: the boards and figures fit, the 8 KB file copied last does not.
    QProcess process;
    process.start("bash", {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", PINORA_CLI, "export",
                           "Home", "--format", "folder", "--out", out, "--data", kTree});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Could not write")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    // Into a folder of the user's: it stays, empty.
    QDir().mkdir(out);
    process.start("bash", {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", PINORA_CLI, "export",
                           "Home", "--format", "folder", "--out", out, "--data", kTree});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(CliExport, DrawsTheBoardAsAPicture)
{
    QTemporaryDir tmp;
    const CliRun one =
        cli({"export", "Plans", "--format", "png", "--out", tmp.filePath("one.png"), "--data", kTree});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    const CliRun two = cli({"export", "Plans", "--format", "png", "--scale", "2", "--out",
                            tmp.filePath("two.png"), "--data", kTree});
    ASSERT_EQ(two.status, 0) << two.err.toStdString();
    const QImage small(tmp.filePath("one.png")), large(tmp.filePath("two.png"));
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(large.size(), small.size() * 2);
    EXPECT_TRUE(one.out.contains(QStringLiteral("%1 x %2 pixels").arg(small.width()).arg(small.height())))
        << one.out.toStdString();
    for (const char* format : {"pdf", "svg"}) {
        const QString out = tmp.filePath(QStringLiteral("h.") + format);
        const CliRun run = cli({"export", "Home", "--format", format, "--out", out, "--data", kTree});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(pinora::test::readFile(out).startsWith(format == QByteArray("pdf") ? "%PDF" : "<?xml"));
    }
    // A folder in the way, and a scale there is not.
    EXPECT_EQ(cli({"export", "Home", "--format", "png", "--out", tmp.path(), "--data", kTree}).status, 1);
    EXPECT_EQ(
        cli({"export", "Home", "--format", "png", "--scale", "3", "--out", tmp.filePath("x.png")}).status, 2);
}
