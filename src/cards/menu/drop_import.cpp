#include "cards/menu/drop_import.h"

#include "canvas/notice_store.h"
#include "document/board_store.h"
#include "document/node_types.h"
#include "io/preview/web_address.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"
#include "support/background_work.h"
#include "support/log.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace pinora {

QString folderNotice()
{
    return QStringLiteral("Folders can’t be added. Drop the files inside them instead.");
}

QString couldNotStoreNotice(const QString& fileName)
{
    return QStringLiteral("Could not store ") + (fileName.isEmpty() ? QStringLiteral("the file") : fileName) +
           QStringLiteral(".");
}

bool looksLikeFolder(const QString& path)
{
    const QFileInfo info(path);
    const bool untyped = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).isDefault();
    return untyped && (!info.exists() || info.isDir() || !info.isReadable());
}

std::optional<QString> pastedWebAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool looksLikeAddress = trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                                  trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                                  trimmed.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    if (!looksLikeAddress ||
        std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    return normalizeWebAddress(trimmed);
}

IncomingPaths incomingPaths(const QList<QUrl>& urls)
{
    IncomingPaths out;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir())
            ++out.folders;
        else
            out.files << path;
    }
    return out;
}

// What storing one file came to, handed from the worker to the UI thread.
struct FileImport::Stored {
    QString name;
    std::optional<ImageImportResult> image;
    std::optional<StoredFile> file;
    QString error;
    bool folderLike = false; // unreadable or gone, with no type: a folder that slipped through
};

FileImport::FileImport(BoardStore& store, AssetStore& assets, NoticeStore& notices, QObject* parent)
    : QObject(parent), m_store(store), m_assets(assets), m_notices(notices)
{
}

FileImport::~FileImport()
{
    // The worker writes into the asset store, which outlives this object only so long.
    cancelAndWait(m_work);
}

void FileImport::importDrop(const CanvasFileDrop& drop)
{
    const IncomingPaths incoming = incomingPaths(drop.urls);
    reportFolders(incoming.folders);
    if (!incoming.files.isEmpty())
        importFiles(incoming.files, drop.point,
                    drop.target && drop.target->index ? drop.target : std::nullopt);
}

void FileImport::reportFolders(int folders)
{
    if (folders > 0)
        m_notices.show(folderNotice());
}

void FileImport::importFiles(const QStringList& paths, Point point, std::optional<DropTarget> column)
{
    enqueue(std::vector<Source>(paths.begin(), paths.end()), point, std::move(column));
}

void FileImport::importFiles(std::vector<IncomingFile> files, Point point)
{
    enqueue(std::vector<Source>(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end())),
            point, std::nullopt);
}

void FileImport::enqueue(std::vector<Source> sources, Point point, std::optional<DropTarget> column)
{
    if (sources.empty())
        return;
    m_jobs.push_back(Job{std::move(sources), point, std::move(column), m_store.state().currentBoardId, 0, 0});
    if (!m_running)
        step();
}

void FileImport::step()
{
    while (!m_jobs.empty() && size_t(m_jobs.front().next) >= m_jobs.front().sources.size())
        m_jobs.pop_front();
    if (m_jobs.empty()) {
        if (m_running) {
            m_running = false;
            Q_EMIT idle();
        }
        return;
    }
    m_running = true;
    Source source = m_jobs.front().sources[size_t(m_jobs.front().next)];
    auto stored = std::make_shared<Stored>();
    AssetStore& assets = m_assets;
    m_work = assets.run([stored, source = std::move(source), &assets] {
        std::expected<IncomingFile, QString> incoming;
        if (const auto* path = std::get_if<QString>(&source)) {
            const QFileInfo info(*path);
            stored->name = info.fileName();
            incoming = readIncomingFile(*path);
            if (!incoming) {
                stored->error = incoming.error();
                stored->folderLike = looksLikeFolder(*path);
                return;
            }
        } else {
            incoming = std::get<IncomingFile>(source);
            stored->name = incoming->name;
        }
        if (incoming->type.startsWith(QLatin1String("image/"))) {
            if (auto image = importImageFileSync(assets, *incoming))
                stored->image = *image;
            else
                stored->error = image.error();
        } else {
            if (auto file = storeFileAssetSync(assets, *incoming))
                stored->file = *file;
            else
                stored->error = file.error();
        }
    });
    m_work.then(this, [this, stored] {
        finishFile(*stored);
        // The next file starts from the event loop, not from inside this continuation: a
        // future that finished on this thread runs its continuation at once, so chaining here
        // would nest one continuation in the next.
        QMetaObject::invokeMethod(this, &FileImport::step, Qt::QueuedConnection);
    });
}

void FileImport::finishFile(const Stored& stored)
{
    if (m_jobs.empty())
        return;
    Job& job = m_jobs.front();
    ++job.next;
    const NodeType type = stored.image ? NodeType::image : NodeType::file;
    // A card the canvas has no view for is not made: the file fails like one not stored.
    const bool refused = (stored.image || stored.file) && m_canCreate && !m_canCreate(type);
    if (refused || (!stored.image && !stored.file)) {
        const QString error =
            refused ? QStringLiteral("no view for ") + nodeTypeName(type) + QStringLiteral(" cards")
                    : stored.error;
        log::warning(QStringLiteral("could not import file"), stored.name + QStringLiteral(": ") + error);
        if (stored.folderLike)
            m_notices.show(folderNotice());
        else
            m_notices.show(couldNotStoreNotice(stored.name));
        return;
    }
    const int k = job.imported;
    const Point at{job.point.x + kImportStep * k, job.point.y + kImportStep * k};
    const QString board = job.column ? job.column->boardId : job.boardId;
    AddNodeOptions options;
    if (job.column && job.column->index)
        options.index = *job.column->index + k;
    DataPatch data;
    if (stored.image) {
        data.assetId = std::optional<QString>(stored.image->assetId);
        data.naturalWidth = stored.image->naturalWidth;
        data.naturalHeight = stored.image->naturalHeight;
        const QSizeF size = newImageCardSizeOnScreen(stored.image->naturalWidth, stored.image->naturalHeight);
        options.width = size.width();
        options.height = size.height();
    } else {
        data.assetId = std::optional<QString>(stored.file->assetId);
        data.name = stored.file->name;
        data.size = double(stored.file->size);
        data.mime = stored.file->mime;
    }
    options.data = std::move(data);
    // A board that went away meanwhile takes nothing; the stored asset is left to the sweep.
    if (!m_store.state().boards.contains(board))
        return;
    m_store.addNode(board, type, at, options);
    ++job.imported;
}

} // namespace pinora
