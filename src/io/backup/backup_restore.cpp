#include "io/backup/backup_restore.h"

#include "document/board_store.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"
#include "support/log.h"
#include "support/thread_priority.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

namespace pinora {

namespace {

// The entry bytes the asset writes of a restore may have under way together; a large entry
// runs alone, so big pictures are written one after another.
constexpr quint64 kAssetBytesInFlight = 64ull * 1024 * 1024;

const rapidjson::Value* member(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Lays the backup's own rules over its saved fields before the usual reading: a current
// board the backup does not have is its root, and viewports or recent boards of the wrong
// kind are none.
void settleViewFields(rapidjson::Value& state, rapidjson::Document::AllocatorType& alloc)
{
    const rapidjson::Value& boards = state["boards"];
    const rapidjson::Value* current = member(state, "currentBoardId");
    if (!current || !current->IsString() || !boards.HasMember(*current)) {
        rapidjson::Value root(state["rootBoardId"], alloc);
        state.RemoveMember("currentBoardId");
        state.AddMember("currentBoardId", root, alloc);
    }
    if (const auto* viewports = member(state, "viewportByBoard"); viewports && !viewports->IsObject())
        state.RemoveMember("viewportByBoard");
    if (const auto* recent = member(state, "recentBoardIds"); recent && !recent->IsArray())
        state.RemoveMember("recentBoardIds");
}

// Every note's and title's HTML through its schema again: a backup may come from an older
// version, or have been edited by hand.
State normalizeRichText(State state)
{
    NodesByBoard lists = state.nodesByBoard;
    state.nodesByBoard.forEach([&](const QString& boardId, const NodeList& list) {
        std::vector<NodePtr> cards;
        cards.reserve(list.size());
        bool changed = false;
        for (const NodePtr& node : list) {
            NodePtr next = node;
            if (const auto* text = node->dataAs<TextData>()) {
                if (QString html = normalizeNoteHtml(text->html); html != text->html) {
                    TextData data = *text;
                    data.html = std::move(html);
                    auto copy = std::make_shared<Node>(*node);
                    copy->data = std::make_shared<const NodeData>(std::move(data));
                    next = std::move(copy);
                }
            } else if (const auto* title = node->dataAs<TitleData>()) {
                if (QString html = normalizeTitleHtml(title->html); html != title->html) {
                    TitleData data = *title;
                    data.html = std::move(html);
                    auto copy = std::make_shared<Node>(*node);
                    copy->data = std::make_shared<const NodeData>(std::move(data));
                    next = std::move(copy);
                }
            }
            changed = changed || next != node;
            cards.push_back(std::move(next));
        }
        if (changed)
            lists = lists.set(boardId, NodeList::fromVector(std::move(cards)));
    });
    state.nodesByBoard = lists;
    return state;
}

QString sizeText(quint64 bytes)
{
    return QLocale::system().formattedDataSize(
        qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()))));
}

// Writes the backup's assets into the store. Every entry streams from the archive to a
// temporary file beside the assets, its CRC-32 and length checked on the way; only when all
// have arrived whole are they put in place, so a damaged entry, a full disk or any other
// failure restores nothing and leaves nothing behind. A few run at once so that their waits
// for the disk overlap, together at most kAssetBytesInFlight of entries (or the one entry
// being written when it alone is larger), each in bounded memory. Progress counts finished
// assets, reported one call at a time; the first failure, or a stop request, stops the rest.
std::expected<void, QString> storeAssets(const std::vector<BackupAsset>& all, AssetStore& assets,
                                         const backup::Progress& progress, const std::stop_token& stop,
                                         QThreadPool* writers)
{
    // An id listed twice is written once, from its last item (as writing them in turn would
    // leave it): two writes of one id at once would race for its file.
    QHash<QString, size_t> last;
    for (size_t i = 0; i < all.size(); ++i)
        last.insert(all[i].id, i);
    std::vector<std::reference_wrapper<const BackupAsset>> list;
    quint64 declared = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (last.value(all[i].id) == i) {
            list.emplace_back(all[i]);
            declared += all[i].entry.size();
        }
    // The entries' own sizes are what reaches the disk (no entry may inflate beyond its own),
    // so a restore that cannot fit is refused before a byte is written.
    if (const auto available = assets.availableBytes(); available && declared > quint64(*available))
        return std::unexpected(
            QStringLiteral("Not enough free space: the backup's images need %1, %2 is free")
                .arg(sizeText(declared), sizeText(quint64(*available))));

    const int total = int(list.size());
    std::mutex mutex;
    std::condition_variable roomFreed;
    int next = 0;
    int done = 0;
    quint64 inFlight = 0;
    std::optional<QString> failure;
    std::vector<std::optional<AssetStore::StagedAsset>> staged(list.size());
    if (progress)
        progress(0, total);
    const auto work = [&] {
        for (;;) {
            int i = 0;
            quint64 size = 0;
            {
                std::unique_lock lock(mutex);
                // The next asset in order waits for room, so a large one is never passed over
                // for ever by small ones.
                roomFreed.wait(lock, [&] {
                    if (failure || next >= total || stop.stop_requested())
                        return true;
                    const quint64 wanted = list[size_t(next)].get().entry.size();
                    return inFlight == 0 || inFlight + wanted <= kAssetBytesInFlight;
                });
                if (!failure && stop.stop_requested())
                    failure = QStringLiteral("the restore was stopped");
                if (failure || next >= total)
                    return;
                i = next++;
                size = list[size_t(i)].get().entry.size();
                inFlight += size;
            }
            const BackupAsset& asset = list[size_t(i)].get();
            auto written = assets.stageSync(asset.id, asset.mime,
                                            [&](QIODevice& out) { return asset.entry.readTo(out); });
            std::lock_guard lock(mutex);
            inFlight -= size;
            roomFreed.notify_all();
            if (!written) {
                if (!failure)
                    failure = written.error();
                return;
            }
            staged[size_t(i)] = std::move(*written);
            ++done;
            if (progress && !failure)
                progress(done, total);
        }
    };
    // The writes wait for the disk, so they get threads of their own instead of the shared
    // pool's few, which drawing and decoding need meanwhile. This thread writes too, so the
    // restore goes on even while the pool's other threads are busy.
    QThreadPool local;
    if (!writers) {
        local.setMaxThreadCount(kParallelAssetWrites);
        writers = &local;
    }
    const int helpers = std::clamp(total, 0, kParallelAssetWrites) - 1;
    std::vector<QFuture<void>> running;
    for (int w = 0; w < helpers; ++w)
        running.push_back(QtConcurrent::run(writers, [&work] {
            lowerThreadPriority();
            work();
        }));
    work();
    for (QFuture<void>& r : running)
        r.waitForFinished();

    if (failure) {
        for (const auto& s : staged)
            if (s)
                assets.discardStaged(*s);
        return std::unexpected(*failure);
    }
    std::vector<AssetStore::StagedAsset> batch;
    batch.reserve(staged.size());
    for (auto& s : staged)
        batch.push_back(std::move(*s));
    auto put = assets.commitStaged(batch);
    if (put)
        return {};
    // Assets in place by then are whole; the sweep removes them when nothing uses them.
    const size_t committed = put.error().committed;
    for (size_t k = committed; k < batch.size(); ++k)
        assets.discardStaged(batch[k]);
    return std::unexpected(
        QStringLiteral("could not store asset %1: %2").arg(batch[committed].id, put.error().error));
}

} // namespace

std::expected<PreparedRestore, QString> restoredDocument(const LoadedBackup& backup)
{
    if (!backup.document || !backup.document->IsObject())
        return std::unexpected(QStringLiteral("the backup holds no board data"));
    // The stored form the app reads: the bare saved fields under "state", at the manifest's
    // version, so the same migrations run as for a document in the data folder.
    rapidjson::Document document;
    document.SetObject();
    auto& alloc = document.GetAllocator();
    rapidjson::Value state(*backup.document, alloc);
    settleViewFields(state, alloc);
    document.AddMember("state", state, alloc);
    document.AddMember("version", backup.summary.storeVersion, alloc);

    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    BoardLoad load = loadBoardDocument(std::move(document), State(), &plainTextToNoteHtml, now);
    if (load.outcome == BoardLoad::Outcome::refused)
        return std::unexpected(QStringLiteral("the board data could not be read: ") + load.error);

    PreparedRestore restored;
    restored.state = normalizeRichText(std::move(load.state));
    restored.settings = backup.settings;
    restored.problems = load.problems + load.repairs;
    return restored;
}

std::expected<PreparedRestore, QString> prepareRestore(const LoadedBackup& backup, AssetStore& assets,
                                                       const backup::Progress& progress, std::stop_token stop,
                                                       QThreadPool* writers)
{
    // The document first: it costs no disk, so a backup whose board data cannot be taken
    // writes no asset at all.
    auto restored = restoredDocument(backup);
    if (!restored)
        return restored;
    if (auto stored = storeAssets(backup.assets, assets, progress, stop, writers); !stored)
        return std::unexpected(stored.error());
    for (const QString& p : restored->problems)
        log::warning(QStringLiteral("restored backup repaired"), p);
    return restored;
}

void applyRestore(PreparedRestore restored, BoardStore& board, SettingsStore& settings, AssetSweep* sweep)
{
    State next = std::move(restored.state);
    next.focusNodeId.reset();
    next.reveal.reset();
    next.clipboard.reset();
    next.dropTarget.reset();
    board.replaceState(std::move(next));
    board.clearHistory();
    if (restored.settings)
        settings.replace(*restored.settings);
    if (sweep)
        sweep->schedule();
}

std::expected<void, QString> restoreBackup(const LoadedBackup& backup, BoardStore& board,
                                           SettingsStore& settings, AssetStore& assets, AssetSweep* sweep,
                                           const backup::Progress& progress)
{
    auto restored = prepareRestore(backup, assets, progress);
    if (!restored)
        return std::unexpected(restored.error());
    applyRestore(std::move(*restored), board, settings, sweep);
    return {};
}

} // namespace pinora
