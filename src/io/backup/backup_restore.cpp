#include "io/backup/backup_restore.h"

#include "document/board_store.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"
#include "support/log.h"

#include <QDateTime>

namespace pinora {

namespace {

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
                                                       const backup::Progress& progress)
{
    // The document first: it costs no disk, so a backup whose board data cannot be taken
    // writes no asset at all.
    auto restored = restoredDocument(backup);
    if (!restored)
        return restored;
    const int total = int(backup.assets.size());
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(i, total);
        const BackupAsset& asset = backup.assets[size_t(i)];
        auto bytes = asset.entry.read();
        if (!bytes)
            return std::unexpected(bytes.error());
        if (auto put = assets.putSync(asset.id, Blob{std::move(*bytes), asset.mime}); !put)
            return std::unexpected(QStringLiteral("could not store asset %1: %2").arg(asset.id, put.error()));
    }
    if (progress)
        progress(total, total);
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

std::expected<void, QString> restoreBackup(const LoadedBackup& backup, BoardStore& board, SettingsStore& settings,
                                           AssetStore& assets, AssetSweep* sweep, const backup::Progress& progress)
{
    auto restored = prepareRestore(backup, assets, progress);
    if (!restored)
        return std::unexpected(restored.error());
    applyRestore(std::move(*restored), board, settings, sweep);
    return {};
}

} // namespace pinora
