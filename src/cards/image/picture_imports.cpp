/*
 * Runs picture imports for empty image cards on the asset store's threads and applies each result
 * back on this object's thread. add starts at most one import per card id and keeps its future in
 * m_adding until the continuation runs. The continuation checks that the board store still exists
 * and that the card still has no asset. Only then does it write the picture and size as one
 * gesture, and it emits finished each time it runs. The destructor cancels and waits on the
 * futures still listed.
 */
#include "cards/image/picture_imports.h"

#include "document/board_store.h"
#include "document/selectors.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"
#include "support/background_work.h"
#include "support/log.h"

#include <QPointer>

namespace pinora {

namespace {
using ImportResult = std::expected<ImageImportResult, QString>;
} // namespace

PictureImports::PictureImports(AssetStore& assets, QObject* parent) : QObject(parent), m_assets(assets) {}

PictureImports::~PictureImports()
{
    for (const QFuture<void>& future : std::as_const(m_adding))
        cancelAndWait(future);
}

void PictureImports::add(BoardStore& store, const QString& boardId, const QString& nodeId,
                         const QString& path)
{
    if (m_adding.contains(nodeId))
        return;
    // Starts as an empty error, so a worker that never writes a result reads as a failure. It is a
    // shared pointer so the worker and the continuation use the same slot, whichever ends last.
    auto result = std::make_shared<ImportResult>(std::unexpected(QString()));
    AssetStore& assets = m_assets;
    QFuture<void> work = assets.run([&assets, path, result] {
        auto file = readIncomingFile(path);
        *result = file ? importImageFileSync(assets, *file) : std::unexpected(file.error());
    });
    m_adding.insert(nodeId, work);
    // A guarded pointer: if the board store is destroyed before the import ends, target turns null
    // and the result is dropped.
    QPointer<BoardStore> target(&store);
    // With this as context, the continuation runs on this object's thread, where touching m_adding
    // and the store is expected.
    work.then(this, [this, result, target, boardId, nodeId] {
        // Removed before finished is emitted, so adding(nodeId) is already false for listeners and
        // a new add for the card can start.
        m_adding.remove(nodeId);
        if (!*result) {
            log::warning(QStringLiteral("could not import image"), result->error());
        } else if (target) {
            // The card may have gone, or taken a picture another way, meanwhile: the stored
            // picture is then left to the asset sweep.
            const auto found = findNode(target->state(), boardId, nodeId);
            const auto* current = found ? found->node->dataAs<ImageData>() : nullptr;
            // Skipped when the card is gone, is not an image card, or already has an asset id.
            if (current && !current->assetId) {
                // Between beginGesture and endGesture, the data patch and the resize form a single
                // history step.
                target->beginGesture();
                DataPatch patch;
                patch.assetId = std::optional<QString>((*result)->assetId);
                patch.naturalWidth = (*result)->naturalWidth;
                patch.naturalHeight = (*result)->naturalHeight;
                target->updateNodeData(boardId, nodeId, patch);
                const QSizeF size =
                    newImageCardSizeOnScreen((*result)->naturalWidth, (*result)->naturalHeight);
                BoxPatch box;
                box.width = std::optional<double>(size.width());
                box.height = std::optional<double>(size.height());
                target->resizeNode(boardId, nodeId, box);
                target->endGesture();
            }
        }
        Q_EMIT finished(nodeId);
    });
}

} // namespace pinora
