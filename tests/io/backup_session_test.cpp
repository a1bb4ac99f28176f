#include "backup_fixture.h"
#include "common/test_util.h"
#include "io/backup/backup_session.h"
#include "io/zip/zip_writer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

const QString assetA = QStringLiteral("aaaaaaaa-1111-4e5e-9a4c-3d2f1e0a9b8c");

struct Session {
    Device device;
    BackupSession session{device.host, device.board, device.settings, device.assets, &device.sweep};
    QStringList statuses;
    Session()
    {
        QObject::connect(&session, &BackupSession::statusChanged,
                         [this](const QString& s) { statuses << s; });
    }
    bool settle()
    {
        return waitUntil([this] { return !session.busy(); });
    }
};

} // namespace

// The dialog's whole road: export, read, confirm, restore, with the status line at each step.
TEST(BackupSession, ExportReadConfirmRestore)
{
    Session from;
    from.device.put(assetA, "picture");
    from.device.board.replaceState(stateFrom(boardState(imageCard("n1", assetA))));
    const QString zip = from.device.path("b.zip");
    QSignalSpy exported(&from.session, &BackupSession::exported);
    from.session.exportTo(zip);
    EXPECT_TRUE(from.session.busy());
    ASSERT_TRUE(from.settle());
    EXPECT_EQ(from.statuses,
              (QStringList{"Packing\u2026", "Packing images 0/1", "Packing images 1/1", "Backup saved"}));
    ASSERT_EQ(exported.size(), 1);

    Session to;
    to.device.board.replaceState(
        stateFrom(boardState({}, R"(,"x":{"id":"x","name":"X","parentBoardId":"h"})")));
    to.session.read(zip);
    ASSERT_TRUE(to.settle());
    ASSERT_EQ(to.session.phase(), BackupSession::Phase::confirming);
    EXPECT_TRUE(to.session.confirmationSummary().startsWith(
        "This backup holds 1 boards, 1 cards and 1 images, exported "));
    EXPECT_EQ(to.session.confirmationWarning(),
              "Restoring replaces everything on this device: 2 boards and their cards and images.");
    QSignalSpy restored(&to.session, &BackupSession::restored);
    to.session.restore();
    ASSERT_TRUE(to.settle());
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(to.statuses, (QStringList{"Reading backup\u2026", "", "Restoring\u2026", "Restoring images 0/1",
                                        "Restoring images 1/1", ""}));
    EXPECT_EQ(to.session.phase(), BackupSession::Phase::idle);
    EXPECT_FALSE(to.session.loaded());
    EXPECT_EQ(savedStateJson(to.device.board.state()), savedStateJson(from.device.board.state()));
    EXPECT_TRUE(to.device.sweep.isScheduled());
}

TEST(BackupSession, FailuresShowInTheStatusLine)
{
    Session s;
    LogCapture log;
    s.session.exportTo(s.device.path("missing/b.zip"));
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.session.status(), "Export failed");
    EXPECT_TRUE(log.contains("[pinora] export failed"));

    writeFile(s.device.path("other.zip"),
              writeZip({{"manifest.json", QByteArray(R"({"app":"other","format":1})")},
                        {"board.json", boardState({})}})
                  .value());
    s.session.read(s.device.path("other.zip"));
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.session.phase(), BackupSession::Phase::idle);
    EXPECT_EQ(s.session.status(), "Not a Pinora backup");
    EXPECT_TRUE(log.contains("[pinora] could not read backup"));

    // A picture whose bytes are damaged: the restore fails naming it, the confirmation stays,
    // nothing changed.
    const QByteArray manifest =
        R"({"app":"pinora","format":1,"assets":[{"id":")" + assetA.toUtf8() + R"(","path":"assets/a.png"}]})";
    QByteArray zip = writeZip({{"manifest.json", manifest},
                               {"board.json", boardState(imageCard("n1", assetA))},
                               {"assets/a.png", QByteArray("bytes")}})
                         .value();
    zip[zip.indexOf("bytes")] = 'B'; // the stored CRC no longer matches
    writeFile(s.device.path("damaged.zip"), zip);
    s.device.board.replaceState(stateFrom(boardState({})));
    const State before = s.device.board.state();
    s.session.read(s.device.path("damaged.zip"));
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(s.session.phase(), BackupSession::Phase::confirming);
    s.session.restore();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.session.phase(), BackupSession::Phase::confirming);
    EXPECT_EQ(s.session.status(), "Restore failed; nothing was changed: Damaged ZIP entry: assets/a.png");
    EXPECT_TRUE(log.contains("[pinora] restore failed"));
    EXPECT_TRUE(identical(s.device.board.state(), before));

    s.session.cancel();
    EXPECT_EQ(s.session.phase(), BackupSession::Phase::idle);
    EXPECT_FALSE(s.session.loaded());
}
