#include "common/test_util.h"
#include "document/board_store.h"
#include "document/node_factory.h"
#include "host/local_host_services.h"
#include "persistence/asset_references.h"
#include "persistence/asset_sweep.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

DataPatch picture(const QString& assetId)
{
    DataPatch p;
    p.assetId = std::optional<QString>(assetId);
    p.naturalWidth = 100;
    p.naturalHeight = 50;
    return p;
}

struct Fixture {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    std::chrono::milliseconds now{1'000'000};
    AssetStore assets{host, [this] { return now; }};
    BoardStore store;
    AssetSweep sweep{assets, [this] { return referencedAssetIds(store.state(), store.history()); }};
    QString home = store.state().rootBoardId;

    Fixture() { QDir().mkpath(tmp.filePath("data/assets")); }
    bool stored(const QString& id) { return assets.getSync(id).has_value(); }
};

} // namespace

TEST(AssetReferences, UndoHistoryKeepsAPictureUntilItsStepIsDropped)
{
    Fixture f;
    ASSERT_TRUE(f.assets.putSync("pic", {"x", "image/png"}));
    const QString card = f.store.addNode(f.home, NodeType::image, {0, 0}, {.data = picture("pic")});
    f.now += 61s;
    ASSERT_TRUE(f.sweep.runNow());
    EXPECT_TRUE(f.stored("pic"));

    f.store.deleteNodes(f.home, {card});
    ASSERT_TRUE(f.sweep.runNow());
    EXPECT_TRUE(f.stored("pic")) << "Undo can still bring the card back";

    // The state before the deletion is the second step in the history: 99 more changes
    // make it the oldest of the hundred kept, the next one pushes it out.
    for (int i = 0; i < 99; ++i)
        f.store.renameBoard(f.home, QStringLiteral("Home %1").arg(i));
    ASSERT_TRUE(f.sweep.runNow());
    EXPECT_TRUE(f.stored("pic"));

    f.store.renameBoard(f.home, QStringLiteral("One more"));
    ASSERT_TRUE(f.sweep.runNow());
    EXPECT_FALSE(f.stored("pic"));
}

TEST(AssetReferences, ClipboardAndRedoStepsCount)
{
    Fixture f;
    const QString card = f.store.addNode(f.home, NodeType::image, {0, 0}, {.data = picture("redo-pic")});
    f.store.undo(); // the card now lives only in the redo step
    EXPECT_TRUE(referencedAssetIds(f.store.state(), f.store.history()).contains("redo-pic"));

    // A cut card whose only trace is the clipboard's bundle.
    State s = f.store.state();
    auto node = createNode(
        {.type = NodeType::image, .id = "clip-card", .position = {0, 0}, .data = picture("clip-pic")});
    ASSERT_TRUE(node);
    auto bundle = std::make_shared<Bundle>();
    bundle->nodes.push_back(*node);
    s.clipboard = Clipboard{bundle, QStringLiteral("cut")};
    EXPECT_TRUE(referencedAssetIds(s, std::vector<Snapshot>{}).contains("clip-pic"));
    s.clipboard.reset();
    EXPECT_FALSE(referencedAssetIds(s, std::vector<Snapshot>{}).contains("clip-pic"));
    Q_UNUSED(card);
}
