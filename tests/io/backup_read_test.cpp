/*
 * Checks readBackup on archives built in memory, using writeZip for well-formed ZIPs or craftZip
 * for hand-made entries. The tests cover which inputs it refuses and with what message, how it
 * fills the summary and settings of a LoadedBackup, and which manifest assets it keeps. The last
 * test checks the user-facing texts of backup_status, including the summary sentence built from a
 * LoadedBackup.
 */
#include "backup_fixture.h"
#include "io/backup/backup_reader.h"
#include "io/backup/backup_status.h"
#include "io/zip/zip_writer.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

const QByteArray goodManifest =
    R"({"app":"pinora","format":1,"exportedAt":"2024-03-09T14:07:31.250Z","storeVersion":6,"boards":1,"cards":0,"assets":[]})";
const QByteArray goodBoard = boardState({});

// If writeZip fails, the EXPECT marks the test failed and empty bytes go on to readBackup, which
// then refuses them.
QByteArray archive(const std::vector<ZipEntryToWrite>& entries)
{
    auto bytes = writeZip(entries);
    EXPECT_TRUE(bytes);
    return bytes.value_or(QByteArray());
}

} // namespace

TEST(BackupRead, RefusesWhatIsNotASoundBackup)
{
    // Well-formed JSON whose rootBoardId names no board, so only a check of the content catches
    // it.
    const QByteArray noRoot =
        R"({"boards":{"h":{"id":"h","name":"Home"}},"nodesByBoard":{},"rootBoardId":"x"})";
    // The messages fall into three groups. Missing entries, another app, a format given as text,
    // or a manifest that is not JSON give "Not a Pinora backup"; format 2 gives the newer-version
    // text; board.json that fails to parse or has a broken structure gives damaged board data.
    const struct Case {
        const char* what;
        std::vector<ZipEntryToWrite> entries;
        QString message;
    } cases[] = {
        {"no board.json", {{"manifest.json", goodManifest}}, "Not a Pinora backup"},
        {"no manifest", {{"board.json", goodBoard}}, "Not a Pinora backup"},
        {"another app",
         {{"manifest.json", QByteArray(R"({"app":"other","format":1})")}, {"board.json", goodBoard}},
         "Not a Pinora backup"},
        {"format as text",
         {{"manifest.json", QByteArray(R"({"app":"pinora","format":"1"})")}, {"board.json", goodBoard}},
         "Not a Pinora backup"},
        {"manifest not JSON",
         {{"manifest.json", QByteArray("{app: pinora")}, {"board.json", goodBoard}},
         "Not a Pinora backup"},
        {"format 2",
         {{"manifest.json", QByteArray(R"({"app":"pinora","format":2})")}, {"board.json", goodBoard}},
         "This backup was made by a newer version of Pinora"},
        {"root names no board",
         {{"manifest.json", goodManifest}, {"board.json", noRoot}},
         "The backup\u2019s board data is damaged"},
        {"boards not an object",
         {{"manifest.json", goodManifest},
          {"board.json", QByteArray(R"({"boards":[],"nodesByBoard":{},"rootBoardId":"h"})")}},
         "The backup\u2019s board data is damaged"},
        {"board.json not JSON",
         {{"manifest.json", goodManifest}, {"board.json", QByteArray("{\"boards\":")}},
         "The backup\u2019s board data is damaged"},
        {"board.json a list",
         {{"manifest.json", goodManifest}, {"board.json", QByteArray("[]")}},
         "The backup\u2019s board data is damaged"},
        // A repeated name: the last entry counts.
        {"last board.json damaged",
         {{"manifest.json", goodManifest}, {"board.json", goodBoard}, {"board.json", noRoot}},
         "The backup\u2019s board data is damaged"},
    };
    for (const Case& c : cases) {
        auto read = readBackup(archive(c.entries));
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), c.message) << c.what;
    }
    // Starting with PK is not enough to pass as a ZIP.
    EXPECT_EQ(readBackup(QByteArray("PK not really")).error(), "Not a ZIP file");
    // settings.json is optional, but one that fails to parse still fails the read, with the entry
    // name put before the parser's message.
    auto badSettings = readBackup(archive({{"manifest.json", goodManifest},
                                           {"board.json", goodBoard},
                                           {"settings.json", QByteArray("{\"canvasPattern\":")}}));
    ASSERT_FALSE(badSettings);
    EXPECT_TRUE(badSettings.error().startsWith("settings.json: ")) << badSettings.error().toStdString();
}

// The summary takes boards and cards from board.json, not from the manifest's claims; fields
// of the wrong type fall back; settings are normalised.
TEST(BackupRead, SummaryRecountsAndFallsBack)
{
    // Every claim here is off: format 0.5 is still read, exportedAt is a number, boards and cards
    // both say 99, and storeVersion is absent.
    const QByteArray manifest =
        R"({"app":"pinora","format":0.5,"exportedAt":17,"boards":99,"cards":99,"assets":[]})";
    // Two cards on the root and one on board b, so the summary must report 2 boards and 3 cards.
    const QByteArray board = boardState(card("n1", "text", "{}") + "," + card("n2", "text", "{}"),
                                        R"(,"b":{"id":"b","name":"B","parentBoardId":"h"})",
                                        R"(,"b":[)" + card("n3", "text", "{}") + "]");
    auto read = readBackup(
        archive({{"manifest.json", manifest},
                 {"board.json", board},
                 {"settings.json", QByteArray(R"({"canvasPattern":"none","toolbarPosition":"middle"})")}}));
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read->summary.boards, 2);
    EXPECT_EQ(read->summary.cards, 3);
    // A non-string exportedAt becomes empty, and the missing storeVersion becomes this version's.
    EXPECT_EQ(read->summary.exportedAt, "");
    EXPECT_EQ(read->summary.storeVersion, kBoardDocumentVersion);
    ASSERT_TRUE(read->settings);
    EXPECT_EQ(read->settings->canvasPattern, "none");
    // The unknown toolbar position "middle" is replaced by "left", while the known canvas pattern
    // "none" is kept.
    EXPECT_EQ(read->settings->toolbarPosition, "left");

    // Without settings.json the optional settings stay empty, and a string exportedAt is kept as
    // written.
    auto bare = readBackup(archive({{"manifest.json", goodManifest}, {"board.json", goodBoard}}));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->settings);
    EXPECT_EQ(bare->summary.exportedAt, "2024-03-09T14:07:31.250Z");
}

// Only items with a text id that is a valid asset id, and a path that names an entry and
// could not leave its folder, become assets; the rest are dropped.
TEST(BackupRead, AssetListKeepsOnlySafeItemsWithEntries)
{
    // Traced item by item: a1 and b2 stay; c3 names no entry; id 7 is a number; d4 has no path;
    // the escape id is not a valid id; e5's path leaves assets/; f6 stays even though its path has
    // no extension.
    const QByteArray manifest = R"({"app":"pinora","format":1,"assets":[
        {"id":"a1","path":"assets/a1.png"},
        {"id":"b2","path":"assets/b2.JPG"},
        {"id":"c3","path":"assets/none.png"},
        {"id":7,"path":"assets/a1.png"},
        {"id":"d4"},
        {"id":"../../../escape","path":"assets/e.png"},
        {"id":"e5","path":"../e5.png"},
        {"id":"f6","path":"assets/f6"}]})";
    auto read = readBackup(archive({{"manifest.json", manifest},
                                    {"board.json", goodBoard},
                                    {"assets/a1.png", QByteArray("A")},
                                    {"assets/b2.JPG", QByteArray("B")},
                                    {"assets/e.png", QByteArray("E")},
                                    {"../e5.png", QByteArray("E5")},
                                    {"assets/f6", QByteArray("F")}}));
    ASSERT_TRUE(read) << read.error().toStdString();
    QStringList got;
    for (const auto& a : read->assets)
        got << a.id + " " + a.mime + " " + a.entry.read().value_or("?");
    // The mime comes from the path's extension regardless of case (JPG gives image/jpeg), or is
    // application/octet-stream when there is no extension; the order follows the manifest.
    EXPECT_EQ(got, (QStringList{"a1 image/png A", "b2 image/jpeg B", "f6 application/octet-stream F"}));
}

// Entries read whole are bounded: a settings.json that claims megabytes is refused as
// damaged before a byte is inflated.
TEST(BackupRead, OversizedEntriesRefused)
{
    // One byte over the limit. Deflated, these spaces take few bytes in the archive, so only the
    // declared uncompressed size can trip the check.
    const QByteArray spaces(int(kMaxSettingsBytes) + 1, ' ');
    const QByteArray zip =
        craftZip({RawEntry::plain("manifest.json", goodManifest), RawEntry::plain("board.json", goodBoard),
                  RawEntry::deflated("settings.json", "{" + spaces + "}")});
    auto read = readBackup(zip);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Damaged ZIP entry: settings.json");
}

// Progress texts are empty when the total is 0, saved() mentions missing images only when there
// are some, and readFailed() falls back to a general text when given no reason.
TEST(BackupStatus, Texts)
{
    EXPECT_EQ(backup_status::packing(), "Packing\u2026");
    EXPECT_EQ(backup_status::packingProgress(3, 10), "Packing images 3/10");
    EXPECT_EQ(backup_status::packingProgress(0, 0), "");
    EXPECT_EQ(backup_status::saved(0), "Backup saved");
    EXPECT_EQ(backup_status::saved(2), "Backup saved; 2 images were missing");
    EXPECT_EQ(backup_status::restoringProgress(10, 10), "Restoring images 10/10");
    EXPECT_EQ(backup_status::restoringProgress(0, 0), "");
    EXPECT_EQ(backup_status::readFailed({}), "Could not read the backup");
    EXPECT_EQ(backup_status::readFailed("Not a ZIP file"), "Not a ZIP file");
    EXPECT_EQ(backup_status::restoreFailed(), "Restore failed; nothing was changed");
    EXPECT_EQ(backup_status::replacesEverything(5),
              "Restoring replaces everything on this device: 5 boards and their cards and images.");

    LoadedBackup b;
    b.summary.boards = 3;
    b.summary.cards = 12;
    EXPECT_EQ(backup_status::backupHolds(b), "This backup holds 3 boards, 12 cards and 0 images.");
    // An exportedAt that is not a timestamp is shown as written.
    b.summary.exportedAt = "yesterday";
    EXPECT_EQ(backup_status::backupHolds(b),
              "This backup holds 3 boards, 12 cards and 0 images, exported yesterday.");
    // A timestamp is converted to local time and formatted in the locale's short format; the C
    // locale and the same conversion on the expected side keep the check true in any time zone.
    const QLocale c(QLocale::C);
    b.summary.exportedAt = "2024-03-09T14:07:31.250Z";
    const QDateTime at = QDateTime(QDate(2024, 3, 9), QTime(14, 7, 31, 250), Qt::UTC).toLocalTime();
    EXPECT_EQ(backup_status::backupHolds(b, c),
              "This backup holds 3 boards, 12 cards and 0 images, exported " +
                  c.toString(at, QLocale::ShortFormat) + ".");
}
