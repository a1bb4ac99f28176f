#include "backup_fixture.h"
#include "common/test_util.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_format.h"
#include "io/zip/zip_reader.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct Archive {
    std::vector<ZipEntry> entries;
    QStringList names() const
    {
        QStringList out;
        for (const auto& e : entries)
            out << e.name();
        return out;
    }
    QByteArray bytes(const QString& name) const
    {
        for (const auto& e : entries)
            if (e.name() == name)
                return e.read().value_or(QByteArray());
        return {};
    }
};

Archive open(const QString& path)
{
    auto entries = readZipFile(path);
    EXPECT_TRUE(entries) << (entries ? "" : entries.error().toStdString());
    return {entries ? *entries : std::vector<ZipEntry>()};
}

QStringList memberNames(const rapidjson::Value& object)
{
    QStringList names;
    for (const auto& m : object.GetObject())
        names << QString::fromUtf8(m.name.GetString());
    return names;
}

const QString assetA = QStringLiteral("aaaaaaaa-1111-4e5e-9a4c-3d2f1e0a9b8c");
const QString assetB = QStringLiteral("bbbbbbbb-2222-4e5e-9a4c-3d2f1e0a9b8c");
const QString assetC = QStringLiteral("cccccccc-3333-4e5e-9a4c-3d2f1e0a9b8c");
const QString gone = QStringLiteral("dddddddd-4444-4e5e-9a4c-3d2f1e0a9b8c");

} // namespace

TEST(BackupExport, DocumentWithoutImagesIsThreeEntries)
{
    Device device;
    const State state = stateFrom(boardState(card("n1", "text", R"({"html":"<p>Hi</p>","fontSize":15})")));
    Settings settings;
    settings.canvasPattern = QStringLiteral("none");
    std::vector<std::pair<int, int>> progress;
    const QDateTime moment(QDate(2024, 3, 9), QTime(14, 7, 31, 250), Qt::UTC);
    auto result = exportBackup(
        state, settings, device.assets, device.path("b.zip"),
        [&](int done, int total) { progress.emplace_back(done, total); }, moment);
    ASSERT_TRUE(result) << result.error().toStdString();
    EXPECT_EQ(result->missingAssets, 0);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));

    const Archive zip = open(device.path("b.zip"));
    EXPECT_EQ(zip.names(), (QStringList{"manifest.json", "board.json", "settings.json"}));

    const QByteArray manifestText = zip.bytes("manifest.json");
    EXPECT_TRUE(manifestText.startsWith("{\n  \"app\": \"pinora\",\n  \"format\": 1,"))
        << manifestText.toStdString();
    rapidjson::Document manifest;
    manifest.Parse(manifestText.constData(), size_t(manifestText.size()));
    ASSERT_TRUE(manifest.IsObject());
    EXPECT_EQ(memberNames(manifest),
              (QStringList{"app", "format", "exportedAt", "storeVersion", "boards", "cards", "assets"}));
    EXPECT_STREQ(manifest["exportedAt"].GetString(), "2024-03-09T14:07:31.250Z");
    EXPECT_EQ(manifest["storeVersion"].GetInt(), kBoardDocumentVersion);
    EXPECT_EQ(manifest["boards"].GetInt(), 1);
    EXPECT_EQ(manifest["cards"].GetInt(), 1);
    EXPECT_EQ(manifest["assets"].Size(), 0u);

    EXPECT_EQ(zip.bytes("board.json"), savedStateJson(state)) << "the bare saved fields, compact";

    const QByteArray settingsText = zip.bytes("settings.json");
    EXPECT_TRUE(
        settingsText.startsWith("{\n  \"canvasBackground\": \"#ececec\",\n  \"canvasPattern\": \"none\","))
        << settingsText.toStdString();
    rapidjson::Document stored;
    stored.Parse(settingsText.constData(), size_t(settingsText.size()));
    EXPECT_EQ(normalizeSettings(stored), settings);
    EXPECT_EQ(memberNames(stored).size(), 5);
}

// Two cards share a picture, a link preview brings an image and an icon, one picture is gone
// from the store: each present asset once in first-met order, the missing one counted and
// left out of the manifest as well.
TEST(BackupExport, AssetsOnceInOrderWithMissingCounted)
{
    Device device;
    device.put(assetA, "png bytes A");
    device.put(assetB, "jpeg bytes B", QStringLiteral("image/jpeg"));
    device.put(assetC, "icon C", QStringLiteral("image/gif"));
    const QByteArray link = card("n3", "url",
                                 R"({"url":"https://example.com","preview":{"kind":"page","imageAssetId":")" +
                                     assetB.toUtf8() + R"(","faviconAssetId":")" + assetC.toUtf8() +
                                     R"(","fetchedAt":"2024-03-05T09:07:01.250Z"}})");
    const State state = stateFrom(boardState(imageCard("n1", assetA) + "," + imageCard("n2", gone) + "," +
                                             link + "," + imageCard("n4", assetA)));
    std::vector<std::pair<int, int>> progress;
    auto result = exportBackup(state, Settings(), device.assets, device.path("b.zip"),
                               [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(result) << result.error().toStdString();
    EXPECT_EQ(result->missingAssets, 1);
    EXPECT_EQ(result->exportedAssets, 3);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    const Archive zip = open(device.path("b.zip"));
    const QString a = "assets/" + assetA + ".png", b = "assets/" + assetB + ".jpg",
                  c = "assets/" + assetC + ".gif";
    EXPECT_EQ(zip.names(), (QStringList{"manifest.json", "board.json", "settings.json", a, b, c}));
    EXPECT_EQ(zip.bytes(a), "png bytes A");
    EXPECT_EQ(zip.bytes(b), "jpeg bytes B");

    rapidjson::Document manifest;
    const QByteArray text = zip.bytes("manifest.json");
    manifest.Parse(text.constData(), size_t(text.size()));
    QStringList listed;
    for (const auto& item : manifest["assets"].GetArray()) {
        EXPECT_EQ(memberNames(item), (QStringList{"id", "path"}));
        listed << QString::fromUtf8(item["id"].GetString()) + " " +
                      QString::fromUtf8(item["path"].GetString());
    }
    EXPECT_EQ(listed, (QStringList{assetA + " " + a, assetB + " " + b, assetC + " " + c}));
}

TEST(BackupExport, ClipboardAndHistoryAssetsStayOut)
{
    Device device;
    device.put(assetA, "A");
    device.put(assetB, "B");
    device.board.replaceState(stateFrom(boardState(imageCard("n1", assetA) + "," + imageCard("n2", assetB))));
    device.board.copyNodes("h", {"n2"});
    device.board.deleteNodes("h", {"n2"}); // B lives on in the clipboard and the undo history
    EXPECT_EQ(exportedAssetIds(device.board.state()), QStringList{assetA});
    auto result = exportBackup(device.board.state(), Settings(), device.assets, device.path("b.zip"));
    ASSERT_TRUE(result);
    EXPECT_EQ(open(device.path("b.zip")).names().size(), 4);
}

// A failed export leaves the target as it was and nothing beside it, whether it fails at the
// start or after entries went out (the disk full halfway).
TEST(BackupExport, FailureLeavesTargetUntouched)
{
    Device device;
    device.put(assetA, "A");
    device.put(assetB, "B");
    const State state = stateFrom(boardState(imageCard("n1", assetA) + "," + imageCard("n2", assetB)));
    auto noFolder = exportBackup(state, Settings(), device.assets, device.path("missing/b.zip"));
    EXPECT_FALSE(noFolder);
    EXPECT_FALSE(QDir(device.path("missing")).exists());

    writeFile(device.data + "/assets/" + assetB + ".png", QByteArray(3 << 20, 'b'));
    const SmallDisk disk(device.path("out"), "1m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString target = device.path("out/b.zip");
    writeFile(target, "previous backup");
    auto full = exportBackup(state, Settings(), device.assets, target);
    ASSERT_FALSE(full);
    EXPECT_TRUE(full.error().startsWith("Could not write")) << full.error().toStdString();
    EXPECT_EQ(readFile(target), "previous backup");
    EXPECT_EQ(QDir(device.path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"b.zip"});
}

TEST(BackupExport, FileNameFromLocalDate)
{
    EXPECT_EQ(backupFileName(QDate(2024, 3, 9)), "pinora-backup-2024-03-09.zip");
    EXPECT_EQ(backupFileName(QDate(2031, 12, 25)), "pinora-backup-2031-12-25.zip");
}
