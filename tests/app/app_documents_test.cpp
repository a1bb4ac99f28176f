#include "app/app_documents.h"
#include "common/test_util.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/settings.h"
#include "host/local_host_services.h"
#include "persistence/data_folder_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

struct Folder {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");
    LocalHostServices host{{{BaseDirectory::AppData, data}}};
    QString board() const { return data + "/board.json"; }
};

} // namespace

TEST(AppDocuments, ChangesSurviveARestart)
{
    Folder f;
    QString home;
    {
        DataFolderStore folder(f.host);
        ASSERT_TRUE(folder.open());
        BoardStore board;
        SettingsStore settings;
        AppDocuments documents(folder, board, settings);
        EXPECT_FALSE(documents.takeNotice());
        home = board.state().rootBoardId;
        board.renameBoard(home, QStringLiteral("Everything"));
        settings.update({.toolbarPosition = QStringLiteral("top")});
        bool flushed = false;
        folder.flush([&] { flushed = true; });
        ASSERT_TRUE(test::waitUntil([&] { return flushed; }));
    }
    DataFolderStore folder(f.host);
    ASSERT_TRUE(folder.open());
    BoardStore board;
    SettingsStore settings;
    AppDocuments documents(folder, board, settings);
    EXPECT_EQ(board.state().rootBoardId, home);
    EXPECT_EQ((*board.state().boards.find(home))->name, "Everything");
    EXPECT_EQ(settings.settings().toolbarPosition, "top");
}

TEST(AppDocuments, OlderDocumentIsMigratedAndWrittenBackDamagedOneKept)
{
    Folder f;
    QDir().mkpath(f.data);
    test::writeFile(
        f.board(),
        R"({"state":{"boards":{"b1":{"id":"b1","name":"Home","createdAt":"2020-01-01T00:00:00.000Z","updatedAt":"2020-01-01T00:00:00.000Z"}},"nodesByBoard":{"b1":[{"id":"n1","type":"text","position":{"x":0,"y":0},"createdAt":"2020-01-01T00:00:00.000Z","updatedAt":"2020-01-01T00:00:00.000Z","data":{"text":"Buy milk"}}]},"rootBoardId":"b1","currentBoardId":"b1","viewportByBoard":{}},"version":3})");
    {
        DataFolderStore folder(f.host);
        ASSERT_TRUE(folder.open());
        BoardStore board;
        SettingsStore settings;
        AppDocuments documents(folder, board, settings);
        ASSERT_TRUE(test::waitUntil([&] { return test::readFile(f.board()).contains("\"version\":6"); }));
        EXPECT_TRUE(test::readFile(f.board()).contains("<p>Buy milk</p>"));
    }

    test::writeFile(f.board(), "{ this is not json");
    DataFolderStore folder(f.host);
    ASSERT_TRUE(folder.open());
    BoardStore board;
    SettingsStore settings;
    AppDocuments documents(folder, board, settings);
    EXPECT_TRUE(documents.takeNotice());
    EXPECT_FALSE(documents.takeNotice()); // told once
    const QStringList copies = QDir(f.data).entryList({"board.damaged-*.json"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readFile(f.data + "/" + copies.front()), "{ this is not json");
}
