#include "cli/cli_run.h"
#include "host/instance_lock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral(PINORA_TEST_DATA "/cli/search");

QStringList lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(CliSearch, PrintsHitsInOrderWithMarksAndIds)
{
    struct Case {
        QStringList query;
        QStringList expected; // whole lines, in order
    } cases[] = {
        {{"road"},
         {"Column\tHome / Projects\t[Road] trips\tboard=c card=col",
          "Note\tHome / Projects\t[Road] map for 2025\tboard=p card=n1",
          "To-do\tHome / Projects\tMap of the [road]\tboard=c card=n2"}},
        // Words given apart are one query; the card that starts with them comes first.
        {{"  ROAD", "  map "},
         {"Note\tHome / Projects\t[Road] [map] for 2025\tboard=p card=n1",
          "To-do\tHome / Projects\t[Map] of the [road]\tboard=c card=n2"}},
        // Spaces only: the recently viewed boards.
        {{"  "}, {"Board\tHome\tProjects\tboard=p", "Board\t\tHome\tboard=h"}},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(QStringList{"search"} + c.query + QStringList{"--data", kFolder});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(lines(run.out), c.expected) << c.query.join('|').toStdString();
    }
}

TEST(CliSearch, JsonLinesCarryTheFields)
{
    const CliRun run = cli({"search", "road", "--json", "--data", kFolder});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList out = lines(run.out);
    ASSERT_EQ(out.size(), 3);
    const QJsonObject column = QJsonDocument::fromJson(out[0].toUtf8()).object();
    EXPECT_EQ(column.keys(),
              QStringList({"boardId", "kind", "nodeId", "openBoardId", "path", "score", "text"}));
    EXPECT_EQ(column["kind"].toString(), "column");
    EXPECT_EQ(column["boardId"].toString(), "c");
    EXPECT_EQ(column["openBoardId"].toString(), "p");
    EXPECT_EQ(column["nodeId"].toString(), "col");
    EXPECT_EQ(column["score"].toInt(), 2);
    EXPECT_EQ(column["text"].toString(), "Road trips");
    EXPECT_EQ(column["path"].toString(), "Home / Projects");
    const QJsonObject todo = QJsonDocument::fromJson(out[2].toUtf8()).object();
    EXPECT_EQ(todo["kind"].toString(), "todo");
    EXPECT_EQ(todo["text"].toString(), QString::fromUtf8("Map of the road"));
    EXPECT_EQ(todo["score"].toInt(), 1);

    const CliRun board = cli({"search", "projects", "--json", "--data", kFolder});
    const QJsonObject hit = QJsonDocument::fromJson(lines(board.out).value(0).toUtf8()).object();
    EXPECT_EQ(hit["kind"].toString(), "board");
    EXPECT_TRUE(hit["nodeId"].isNull());
    EXPECT_EQ(hit["path"].toString(), "Home");
}

TEST(CliSearch, ExitStatusSaysWhatHappened)
{
    const CliRun none = cli({"search", QString::fromUtf8("résumé"), "--data", kFolder});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains(QString::fromUtf8("no results for “résumé”"))) << none.err.toStdString();

    EXPECT_EQ(cli({"search", "road", "--data", "/nonexistent/pinora"}).status, 2);
    EXPECT_EQ(cli({"search", "road", "--data", QStringLiteral(PINORA_TEST_DATA "/cli/unreadable")}).status,
              2);
    EXPECT_EQ(cli({"search", "--data", kFolder}).status, 2) << "a query is required";
    EXPECT_EQ(cli({"search", "road", "--bogus", "--data", kFolder}).status, 2);
}

TEST(CliSearch, ReadsWhilePinoraHoldsTheFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QFile::copy(kFolder + "/board.json", tmp.filePath("board.json")));
    auto lock = pinora::InstanceLock::acquire(tmp.path());
    ASSERT_TRUE(lock.has_value());
    const CliRun run = cli({"search", "road", "--data", tmp.path()});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(lines(run.out).size(), 3);
}
