#include "cards/image/picture_imports.h"

#include "document/board_store.h"
#include "document/selectors.h"
#include "persistence/import_operations.h"
#include "support/log.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

namespace pinora {

namespace {
using ImportResult = std::expected<ImageImportResult, QString>;
} // namespace

PictureImports::PictureImports(AssetStore& assets, QObject* parent) : QObject(parent), m_assets(assets) {}

void PictureImports::add(BoardStore& store, const QString& boardId, const QString& nodeId,
                         const QString& path)
{
    if (m_adding.contains(nodeId))
        return;
    m_adding.insert(nodeId);
    auto* watcher = new QFutureWatcher<ImportResult>(this);
    QPointer<BoardStore> target(&store);
    connect(watcher, &QFutureWatcher<ImportResult>::finished, this, [this, watcher, target, boardId, nodeId] {
        watcher->deleteLater();
        m_adding.remove(nodeId);
        const ImportResult result = watcher->result();
        if (!result) {
            log::warning(QStringLiteral("could not import image"), result.error());
        } else if (target) {
            // The card may have gone, or taken a picture another way, meanwhile: the stored
            // picture is then left to the asset sweep.
            const auto found = findNode(target->state(), boardId, nodeId);
            const auto* current = found ? found->node->dataAs<ImageData>() : nullptr;
            if (current && !current->assetId) {
                target->beginGesture();
                DataPatch patch;
                patch.assetId = std::optional<QString>(result->assetId);
                patch.naturalWidth = result->naturalWidth;
                patch.naturalHeight = result->naturalHeight;
                target->updateNodeData(boardId, nodeId, patch);
                const QSizeF size = newImageCardSizeOnScreen(result->naturalWidth, result->naturalHeight);
                BoxPatch box;
                box.width = std::optional<double>(size.width());
                box.height = std::optional<double>(size.height());
                target->resizeNode(boardId, nodeId, box);
                target->endGesture();
            }
        }
        Q_EMIT finished(nodeId);
    });
    AssetStore& assets = m_assets;
    watcher->setFuture(QtConcurrent::run([&assets, path]() -> ImportResult {
        auto file = readIncomingFile(path);
        if (!file)
            return std::unexpected(file.error());
        return importImageFileSync(assets, *file);
    }));
}

} // namespace pinora
