#include "common/test_util.h"
#include "host/instance_lock.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PINORA_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}

struct Folder {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");

    QJsonObject state() const
    {
        return QJsonDocument::fromJson(readFile(data + "/board.json")).object().value("state").toObject();
    }
    QJsonArray cards(const QString& boardId) const
    {
        return state().value("nodesByBoard").toObject().value(boardId).toArray();
    }
    QString boardNamed(const QString& name) const
    {
        const QJsonObject boards = state().value("boards").toObject();
        for (auto it = boards.begin(); it != boards.end(); ++it)
            if (it.value().toObject().value("name").toString() == name)
                return it.key();
        return {};
    }
    QString file(const QString& name, const QByteArray& text) const
    {
        const QString path = tmp.filePath(name);
        writeFile(path, text);
        return path;
    }
};

const QString dumpFixture = QStringLiteral(PINORA_TEST_DATA "/import/dump.json");
const QString markdownFixture = QStringLiteral(PINORA_TEST_DATA "/import/export.md");

} // namespace

TEST(CliImport, BothFixturesIntoTheDocument)
{
    Folder f;
    // The fixtures' web pictures live on names that never resolve: they count as failed.
    const CliRun dump = cli({"import", dumpFixture, "--data", f.data});
    ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    EXPECT_EQ(dump.out, "Imported 2 boards, 19 cards; 3 images could not be fetched");
    EXPECT_TRUE(dump.err.contains("Reading export…"));
    EXPECT_TRUE(dump.err.contains("Fetching images 6/6"));

    const QString home = f.state().value("rootBoardId").toString();
    const QString trip = f.boardNamed("Trip");
    ASSERT_FALSE(trip.isEmpty());
    const QJsonArray onHome = f.cards(home);
    ASSERT_EQ(onHome.size(), 1);
    const QJsonObject card = onHome[0].toObject();
    EXPECT_EQ(card.value("type").toString(), "board");
    // Centred in Home's view as the first window shows it: (640, 410) less half of 118 × 90.
    EXPECT_EQ(card.value("position").toObject(), (QJsonObject{{"x", 581}, {"y", 365}}));
    EXPECT_EQ(f.state().value("boards").toObject().value(trip).toObject().value("parentBoardId").toString(),
              home);
    EXPECT_EQ(f.cards(trip).size(), 15);

    const CliRun markdown = cli({"import", markdownFixture, "--data", f.data, "--board", "Trip"});
    ASSERT_EQ(markdown.status, 0) << markdown.err.toStdString();
    EXPECT_EQ(markdown.out, "Imported 3 boards, 11 cards; 1 images could not be fetched");
    EXPECT_EQ(f.cards(trip).size(), 16);
    EXPECT_EQ(f.cards(home).size(), 1);
    const QString imported = f.boardNamed("Imported board");
    ASSERT_FALSE(imported.isEmpty());
    EXPECT_EQ(
        f.state().value("boards").toObject().value(imported).toObject().value("parentBoardId").toString(),
        trip);
}

TEST(CliImport, TopLevelBoardKeepsItsPositionsAndMovesTheView)
{
    Folder f;
    const QString file = f.file("top.json", R"({"root":"r","elements":{
        "r":{"elementType":"BOARD","location":{"rootBoard":true}},
        "a":{"elementType":"CARD","location":{"parentId":"r","section":"CANVAS","position":{"x":10,"y":-5}},
             "content":{"textContent":{"blocks":[{"text":"on the board itself"}]}}}}})");
    const CliRun run = cli({"import", file, "--data", f.data});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Imported 0 boards, 1 cards");
    const QString home = f.state().value("rootBoardId").toString();
    const QJsonArray cards = f.cards(home);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].toObject().value("position").toObject(), (QJsonObject{{"x", 120}, {"y", -60}}));
    EXPECT_EQ(f.state().value("viewportByBoard").toObject().value(home).toObject(),
              (QJsonObject{{"x", -8}, {"y", 132}, {"zoom", 1}}));
}

TEST(CliImport, RefusalsLeaveTheDocumentAlone)
{
    Folder f;
    ASSERT_EQ(cli({"import", markdownFixture, "--data", f.data}).status, 0);
    const QByteArray before = readFile(f.data + "/board.json");
    struct Case {
        QStringList arguments;
        int status;
        QString message;
    };
    const QString notADump = f.file("list.json", "  {\"elements\": []}");
    const Case cases[] = {
        {{"import", notADump, "--data", f.data}, 1, "Import failed: Not a Milanote board dump"},
        {{"import", markdownFixture, "--data", f.data, "--board", "Nowhere"},
         1,
         "there is no board named or with the id \"Nowhere\""},
        {{"import", f.tmp.filePath("absent.md"), "--data", f.data}, 1, "could not read"},
        {{"import", "--data", f.data}, 2, "usage: pinora-cli import FILE"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(readFile(f.data + "/board.json"), before);
    }

    // Two boards of one name: the id is asked for.
    ASSERT_EQ(cli({"import", markdownFixture, "--data", f.data}).status, 0);
    const CliRun ambiguous = cli({"import", markdownFixture, "--data", f.data, "--board", "Reading"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_TRUE(ambiguous.err.contains("2 boards are named \"Reading\"")) << ambiguous.err.toStdString();

    auto lock = InstanceLock::acquire(f.data);
    ASSERT_TRUE(lock);
    const QByteArray held = readFile(f.data + "/board.json");
    const CliRun running = cli({"import", markdownFixture, "--data", f.data});
    EXPECT_EQ(running.status, 3);
    EXPECT_EQ(readFile(f.data + "/board.json"), held);
}
