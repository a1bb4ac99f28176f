#include "backup_fixture.h"
#include "common/test_util.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_reader.h"
#include "io/backup/backup_restore.h"
#include "io/zip/zip_writer.h"
#include "zip_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

const QString assetA = QStringLiteral("aaaaaaaa-1111-4e5e-9a4c-3d2f1e0a9b8c");
const QString assetB = QStringLiteral("bbbbbbbb-2222-4e5e-9a4c-3d2f1e0a9b8c");
const QString oldAsset = QStringLiteral("00000000-9999-4e5e-9a4c-3d2f1e0a9b8c");

QByteArray manifest(double storeVersion = kBoardDocumentVersion, const QByteArray& assets = "[]")
{
    return R"({"app":"pinora","format":1,"exportedAt":"2024-03-09T14:07:31.250Z","storeVersion":)" +
           QByteArray::number(storeVersion) + R"(,"assets":)" + assets + "}";
}

LoadedBackup load(const std::vector<ZipEntryToWrite>& entries)
{
    auto zip = writeZip(entries);
    EXPECT_TRUE(zip);
    auto read = readBackup(zip.value_or(QByteArray()));
    EXPECT_TRUE(read) << (read ? "" : read.error().toStdString());
    return read ? *read : LoadedBackup();
}

// A device in use: an image, a custom setting, an undo step and an unreferenced old asset.
void fillInUse(Device& d)
{
    d.put(assetA, "device A");
    d.put(oldAsset, "old");
    d.board.replaceState(stateFrom(boardState(imageCard("n1", assetA))));
    d.board.renameBoard("h", "Mine");
    Settings s;
    s.canvasPattern = QStringLiteral("none");
    d.settings.replace(s);
}

} // namespace

// Export on one device, restore on another: the same document, the assets with their bytes,
// the settings, nothing to undo, and the sweep on its way for what nothing uses any more.
TEST(BackupRestore, RoundTripReplacesEverything)
{
    Device from;
    from.put(assetA, "picture A");
    from.put(assetB, "picture B", QStringLiteral("image/jpeg"));
    const QByteArray board = boardState(
        imageCard("n1", assetA) + "," +
            card("n2", "text", R"({"html":"<p>Hello <strong>there</strong></p>","fontSize":15})"),
        R"(,"b":{"id":"b","name":"Trips","parentBoardId":"h"})", R"(,"b":[)" + imageCard("n3", assetB) + "]");
    from.board.replaceState(stateFrom(QByteArray(board).replace(
        R"("nodesByBoard":{"h":[)",
        R"("nodesByBoard":{"h":[)" + card("nb", "board", R"({"boardId":"b"})") + ",")));
    Settings settings;
    settings.canvasBackground = QStringLiteral("#112233");
    settings.toolbarPosition = QStringLiteral("top");
    ASSERT_TRUE(exportBackup(from.board.state(), settings, from.assets, from.path("b.zip")));

    Device to;
    fillInUse(to);
    ASSERT_TRUE(to.board.history().canUndo());
    auto read = readBackup(from.path("b.zip"));
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read->summary.boards, 2);
    EXPECT_EQ(read->summary.cards, 4);
    std::vector<std::pair<int, int>> progress;
    auto restored = restoreBackup(*read, to.board, to.settings, to.assets, &to.sweep,
                                  [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(restored) << restored.error().toStdString();

    EXPECT_EQ(savedStateJson(to.board.state()), savedStateJson(from.board.state()));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(to.assets.getSync(assetA)->bytes, "picture A") << "an asset of the same id is overwritten";
    EXPECT_EQ(to.assets.getSync(assetB)->mime, "image/jpeg");
    EXPECT_EQ(to.settings.settings().canvasBackground, "#112233");
    EXPECT_EQ(to.settings.settings().toolbarPosition, "top");
    EXPECT_FALSE(to.board.history().canUndo());
    EXPECT_FALSE(to.board.history().canRedo());
    to.board.undo();
    EXPECT_EQ(savedStateJson(to.board.state()), savedStateJson(from.board.state())) << "nothing to undo";
    EXPECT_TRUE(to.sweep.isScheduled());
    to.now += AssetStore::recentWindow;
    EXPECT_EQ(to.sweep.runNow().value_or(QStringList()), QStringList{oldAsset});
}

// The view fields are taken only as far as they make sense, and a backup without settings
// leaves the settings alone.
TEST(BackupRestore, ViewFieldsAndMissingSettings)
{
    const QByteArray board =
        R"({"boards":{"h":{"id":"h","name":"Home","parentBoardId":null},"b":{"id":"b","name":"B","parentBoardId":"h"}},)"
        R"("nodesByBoard":{"h":[)" +
        card("nb", "board", R"({"boardId":"b"})") +
        R"(],"b":[]},)"
        R"("rootBoardId":"h","currentBoardId":"gone","viewportByBoard":[1,2],"recentBoardIds":["b",7,"h"]})";
    Device device;
    fillInUse(device);
    const Settings before = device.settings.settings();
    ASSERT_TRUE(restoreBackup(load({{"manifest.json", manifest()}, {"board.json", board}}), device.board,
                              device.settings, device.assets, &device.sweep));
    const State& s = device.board.state();
    EXPECT_EQ(s.currentBoardId, "h") << "a current board the backup lacks opens at the root";
    EXPECT_EQ(s.viewportByBoard.size(), 0u);
    EXPECT_EQ(s.recentBoardIds, (QStringList{"b", "h"}));
    EXPECT_EQ(device.settings.settings(), before);
    EXPECT_EQ(s.boards.value("b")->name, "B");
}

// A backup from an older version goes through the same migrations as an old data folder, and
// every note and title comes out in the stored form of this version.
TEST(BackupRestore, OlderVersionMigratedAndRichTextNormalised)
{
    const QByteArray board = boardState(card("n1", "text", R"({"text":"line one\nline <two>"})") + "," +
                                        card("n2", "title", R"({"text":"Plain title"})"));
    const QByteArray current =
        boardState(card("n3", "text", R"({"html":"<div>loose <script>x</script><b>bold</b></div>"})") + "," +
                   card("n4", "title", R"({"html":"<p>A</p><p>B</p>"})"));
    for (const auto& [version, doc] :
         {std::pair{3.0, board}, std::pair{double(kBoardDocumentVersion), current}}) {
        Device device;
        ASSERT_TRUE(restoreBackup(load({{"manifest.json", manifest(version)}, {"board.json", doc}}),
                                  device.board, device.settings, device.assets, nullptr));
        const NodeList& cards = device.board.state().nodesByBoard.value("h");
        ASSERT_EQ(cards.size(), 2u);
        for (const NodePtr& n : cards) {
            const QString html =
                n->dataAs<TextData>() ? n->dataAs<TextData>()->html : n->dataAs<TitleData>()->html;
            EXPECT_FALSE(html.isEmpty()) << n->id.toStdString();
            EXPECT_EQ(html, n->dataAs<TextData>() ? normalizeNoteHtml(html) : normalizeTitleHtml(html))
                << n->id.toStdString();
            EXPECT_FALSE(html.contains("script")) << html.toStdString();
        }
        if (version == 3.0) {
            EXPECT_EQ(cards[0]->dataAs<TextData>()->html,
                      normalizeNoteHtml(plainTextToNoteHtml("line one\nline <two>")));
            EXPECT_NE(cards[1]->dataAs<TitleData>()->html.indexOf("Plain title"), -1);
        }
    }
}

// Any failure before the replacement leaves the document, its history, the settings and the
// assets as they were: a damaged picture, a picture that inflates past its recorded size.
// A good picture restored before the damaged one is not left behind either.
TEST(BackupRestore, FailureChangesNothing)
{
    const QByteArray list = R"([{"id":")" + assetA.toUtf8() + R"(","path":"assets/a.png"},{"id":")" +
                            assetB.toUtf8() + R"(","path":"assets/b.png"}])";
    const QByteArray board = boardState(imageCard("n1", assetB));
    RawEntry damaged = RawEntry::plain("assets/b.png", "picture B");
    damaged.crc ^= 1;
    RawEntry bomb = RawEntry::deflated("assets/b.png", QByteArray(1 << 20, 'x'));
    bomb.size = 100; // the directory claims far less than the stream holds
    bomb.crc = crc32(QByteArray(100, 'x'));
    const struct Case {
        const char* what;
        RawEntry asset;
    } cases[] = {{"damaged", damaged}, {"inflates past its size", bomb}};
    for (const Case& c : cases) {
        Device device;
        fillInUse(device);
        const State before = device.board.state();
        const Settings settingsBefore = device.settings.settings();
        const QStringList filesBefore = device.assetFiles();
        const QByteArray zip = craftZip({RawEntry::plain("manifest.json", manifest(6, list)),
                                         RawEntry::plain("board.json", board),
                                         RawEntry::plain("settings.json", R"({"canvasPattern":"dots"})"),
                                         RawEntry::plain("assets/a.png", "backup A"), c.asset});
        auto read = readBackup(zip);
        ASSERT_TRUE(read) << c.what;
        auto restored = restoreBackup(*read, device.board, device.settings, device.assets, &device.sweep);
        ASSERT_FALSE(restored) << c.what;
        EXPECT_EQ(restored.error(), "Damaged ZIP entry: assets/b.png") << c.what;
        EXPECT_TRUE(identical(device.board.state(), before)) << c.what;
        EXPECT_TRUE(device.board.history().canUndo()) << c.what;
        EXPECT_EQ(device.settings.settings(), settingsBefore) << c.what;
        EXPECT_FALSE(device.sweep.isScheduled()) << c.what;
        EXPECT_FALSE(device.assets.getSync(assetB)) << c.what;
        EXPECT_EQ(device.assetFiles(), filesBefore) << c.what;
        EXPECT_EQ(device.assets.getSync(assetA)->bytes, "device A") << c.what;
    }
}

// The entries' declared total must fit on the disk before a byte is written: here the assets
// live on a small tmpfs of their own.
TEST(BackupRestore, RefusedWhenTheDiskCannotHoldIt)
{
    Device device;
    const QString assetsDir = device.data + "/assets";
    const SmallDisk disk(assetsDir, "1m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QByteArray list = R"([{"id":")" + assetA.toUtf8() + R"(","path":"assets/a.png"},{"id":")" +
                            assetB.toUtf8() + R"(","path":"assets/b.png"}])";
    auto read = readBackup(
        writeZip({{"manifest.json", manifest(6, list)},
                  {"board.json", boardState(imageCard("n1", assetA) + "," + imageCard("n2", assetB))},
                  {"assets/a.png", QByteArray(600'000, 'a')},
                  {"assets/b.png", QByteArray(600'000, 'b')}})
            .value());
    ASSERT_TRUE(read);
    const State before = device.board.state();
    auto restored = restoreBackup(*read, device.board, device.settings, device.assets, nullptr);
    ASSERT_FALSE(restored);
    EXPECT_TRUE(restored.error().startsWith("Not enough free space: the backup's images need "))
        << restored.error().toStdString();
    EXPECT_TRUE(identical(device.board.state(), before));
    EXPECT_TRUE(QDir(assetsDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Hostile names: ids and paths that try to leave assets/ are dropped at reading, so the rest
// of the backup restores and nothing is written anywhere else.
TEST(BackupRestore, NothingWrittenOutsideAssets)
{
    Device device;
    // ok1 listed twice: the last item counts, as if each were written in turn.
    const QByteArray list =
        R"([{"id":"../../escaped","path":"assets/x.png"},{"id":"ok1","path":"assets/old.gif"},{"id":"ok1","path":"assets/ok1.png"}])";
    auto read = readBackup(writeZip({{"manifest.json", manifest(6, list)},
                                     {"board.json", boardState(imageCard("n1", "ok1"))},
                                     {"assets/x.png", QByteArray("evil")},
                                     {"assets/old.gif", QByteArray("old")},
                                     {"assets/ok1.png", QByteArray("fine")}})
                               .value());
    ASSERT_TRUE(read);
    ASSERT_TRUE(restoreBackup(*read, device.board, device.settings, device.assets, nullptr));
    EXPECT_EQ(device.assetFiles(), QStringList{"ok1.png"});
    EXPECT_EQ(device.assetFile("ok1.png"), "fine");
    EXPECT_FALSE(QFile::exists(device.data + "/escaped.png"));
    EXPECT_FALSE(QFile::exists(device.tmp.filePath("escaped.png")));
}
