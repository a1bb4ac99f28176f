#include "cards/file/file_imports.h"

#include "canvas/notice_store.h"
#include "cards/menu/drop_import.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"
#include "support/background_work.h"
#include "support/log.h"

#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace pinora {

namespace {

// What storing one file came to, handed from the worker to the UI thread.
struct Outcome {
    QString name;
    std::optional<StoredFile> file;
    QString error;
    bool folderLike = false;
};

} // namespace

FileImports::FileImports(AssetStore& assets, NoticeStore& notices, QObject* parent)
    : QObject(parent), m_assets(assets), m_notices(notices)
{
}

FileImports::~FileImports()
{
    for (const QFuture<void>& future : std::as_const(m_adding))
        cancelAndWait(future);
}

void FileImports::add(BoardStore& store, const QString& boardId, const QString& nodeId, const QString& path)
{
    if (m_adding.contains(nodeId))
        return;
    auto outcome = std::make_shared<Outcome>();
    AssetStore& assets = m_assets;
    QFuture<void> work = assets.run([&assets, path, outcome] {
        outcome->name = QFileInfo(path).fileName();
        auto incoming = readIncomingFile(path);
        if (!incoming) {
            outcome->error = incoming.error();
            outcome->folderLike = looksLikeFolder(path);
            return;
        }
        if (auto stored = storeFileAssetSync(assets, *incoming))
            outcome->file = *stored;
        else
            outcome->error = stored.error();
    });
    m_adding.insert(nodeId, work);
    QPointer<BoardStore> target(&store);
    work.then(this, [this, outcome, target, boardId, nodeId] {
        m_adding.remove(nodeId);
        if (!outcome->file) {
            log::warning(QStringLiteral("could not import file"),
                         outcome->name + QStringLiteral(": ") + outcome->error);
            m_notices.show(outcome->folderLike ? folderNotice() : couldNotStoreNotice(outcome->name));
        } else if (target) {
            // The card may have gone, or taken a file another way, meanwhile: the stored file is
            // then left to the asset sweep.
            const auto found = findNode(target->state(), boardId, nodeId);
            const auto* current = found ? found->node->dataAs<FileData>() : nullptr;
            if (current && !current->assetId) {
                DataPatch patch;
                patch.assetId = std::optional<QString>(outcome->file->assetId);
                patch.name = outcome->file->name;
                patch.size = double(outcome->file->size);
                patch.mime = outcome->file->mime;
                target->updateNodeData(boardId, nodeId, patch);
            }
        }
        Q_EMIT finished(nodeId);
    });
}

} // namespace pinora
