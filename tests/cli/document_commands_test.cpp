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

// A copy of a fixture folder under tests/data/cli, so commands may write into it.
struct FixtureCopy {
    QTemporaryDir tmp;
    QString path = tmp.filePath("data");
    explicit FixtureCopy(const char* name)
    {
        const QString source = QStringLiteral(PINORA_TEST_DATA "/cli/") + QLatin1String(name);
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = path + file.mid(source.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
        }
        QDir().mkpath(path);
    }
    QByteArray board() const { return readFile(path + "/board.json"); }
    QStringList copies() const { return QDir(path).entryList({"board.*-*.json"}, QDir::Files); }
};

} // namespace

TEST(CliCheck, ReportsWhatTheFoldersHold)
{
    struct Case {
        const char* fixture;
        int status;
        QStringList lines;
    } cases[] = {
        {"sound",
         0,
         {"board.json: version 6", "boards: 2", "cards: 3", "  image: 1",
          "assets: 1 referenced, 1 present, 0 missing", "settings.json: sound", "no problems found"}},
        {"old", 0, {"board.json: version 2 (migrated to 6 in memory", "  title: 1", "settings.json: none"}},
        {"broken",
         1,
         {"problems found: 7", "  - card c1 on board h opens board gone, which does not exist",
          "  - the parents of board a form a cycle", "  - no card opens board b (\"Lost B\")",
          "  - asset 5e0c2d1a-2222-4b3c-8d9e-0f1a2b3c4d5e is missing (card c2 on board h)",
          "  - settings: canvasPattern \"Dots\" is not valid"}},
        {"unreadable", 2, {"board.json: cannot be read: the text is not JSON"}},
    };
    for (const Case& c : cases) {
        FixtureCopy folder(c.fixture);
        const QByteArray before = folder.board();
        const CliRun run = cli({"check", "--data", folder.path});
        EXPECT_EQ(run.status, c.status) << c.fixture << '\n'
                                        << run.out.toStdString() << run.err.toStdString();
        for (const QString& line : c.lines)
            EXPECT_TRUE(run.out.contains(line)) << c.fixture << ": " << line.toStdString() << "\n"
                                                << run.out.toStdString();
        EXPECT_EQ(folder.board(), before) << "check writes nothing";
        EXPECT_TRUE(folder.copies().isEmpty());
    }
    EXPECT_EQ(cli({"check", "--data", "/nonexistent/pinora"}).status, 2);
    EXPECT_EQ(cli({"check", "--bogus"}).status, 2);
}

// Documents nested 100,000 deep are reported as unreadable, not a crash.
TEST(CliCheck, DeeplyNestedDocumentsAreReportedNotFollowed)
{
    FixtureCopy board("sound");
    writeFile(board.path + "/board.json",
              QByteArray(R"({"state":)") + nestedJson(100'000) + R"(,"version":6})");
    const CliRun deepBoard = cli({"check", "--data", board.path});
    EXPECT_EQ(deepBoard.status, 2) << deepBoard.err.toStdString();
    EXPECT_TRUE(deepBoard.out.contains("board.json: cannot be read: the document is nested too deeply"))
        << deepBoard.out.toStdString();

    FixtureCopy settings("sound");
    writeFile(settings.path + "/settings.json", nestedJson(100'000));
    const CliRun deepSettings = cli({"check", "--data", settings.path});
    EXPECT_EQ(deepSettings.status, 1) << deepSettings.err.toStdString();
    EXPECT_TRUE(deepSettings.out.contains("settings.json is not a JSON object"))
        << deepSettings.out.toStdString();
}

TEST(CliMigrate, WritesTheCurrentVersionAfterKeepingTheOriginal)
{
    FixtureCopy folder("old");
    const QByteArray original = folder.board();
    const CliRun run = cli({"migrate", "--data", folder.path});
    ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    ASSERT_EQ(folder.copies().size(), 1);
    EXPECT_TRUE(folder.copies().first().startsWith("board.original-"));
    EXPECT_EQ(readFile(folder.path + "/" + folder.copies().first()), original);
    const QByteArray migrated = folder.board();
    EXPECT_TRUE(migrated.contains(R"("version":6)"));
    EXPECT_TRUE(migrated.contains(R"("html":"<p>Buy milk</p>")"));
    EXPECT_TRUE(migrated.contains(R"("color":"#a97cf6")"));
    EXPECT_FALSE(QFile::exists(folder.path + "/board.json.tmp"));

    const CliRun check = cli({"check", "--data", folder.path});
    EXPECT_EQ(check.status, 0);
    EXPECT_TRUE(check.out.contains("board.json: version 6\n")) << check.out.toStdString();
    const CliRun again = cli({"migrate", "--data", folder.path});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.out.contains("nothing to do"));
    EXPECT_EQ(folder.board(), migrated);
    EXPECT_EQ(folder.copies().size(), 1);
}

TEST(CliMigrate, LeavesAnUnreadableFileAlone)
{
    FixtureCopy folder("unreadable");
    const QByteArray original = folder.board();
    const CliRun run = cli({"migrate", "--data", folder.path});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("nothing was written"));
    EXPECT_EQ(folder.board(), original);
}

TEST(CliCommands, RefuseWhilePinoraRunsOnTheFolder)
{
    FixtureCopy folder("old");
    auto lock = InstanceLock::acquire(folder.path);
    ASSERT_TRUE(lock.has_value());
    for (const char* command : {"check", "migrate"}) {
        const CliRun run = cli({command, "--data", folder.path});
        EXPECT_EQ(run.status, 3) << command;
        EXPECT_TRUE(run.err.contains("Pinora is already running")) << run.err.toStdString();
    }
    EXPECT_TRUE(folder.copies().isEmpty());
}
