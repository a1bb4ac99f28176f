#include "cards/file/file_library.h"

#include "cards/file/text_preview.h"
#include "persistence/asset_store.h"

#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

namespace pinora {

FileLibrary::FileLibrary(AssetStore& assets, NoticeStore& notices, QObject* parent)
    : QObject(parent), m_assets(assets), m_pdfs(assets), m_imports(assets, notices)
{
    m_pool.setMaxThreadCount(1);
    connect(&assets, &AssetStore::released, this, &FileLibrary::forget);
}

FileLibrary::~FileLibrary()
{
    *m_stopping = true;
    m_pool.waitForDone();
}

template <typename T, typename Work> QFuture<T> FileLibrary::start(Work work)
{
    return QtConcurrent::run(&m_pool, [work, stopping = m_stopping](QPromise<T>& promise) {
        if (!*stopping)
            promise.addResult(work());
    });
}

std::optional<bool> FileLibrary::available(const QString& assetId)
{
    if (auto it = m_available.constFind(assetId); it != m_available.cend())
        return *it;
    check(assetId);
    return std::nullopt;
}

void FileLibrary::recheck(const QString& assetId)
{
    if (m_available.contains(assetId))
        check(assetId);
}

void FileLibrary::check(const QString& assetId)
{
    if (m_checking.contains(assetId))
        return;
    m_checking.insert(assetId);
    AssetStore& assets = m_assets;
    start<bool>([&assets, assetId] {
        const std::optional<QString> path = assets.pathSync(assetId);
        return path && QFileInfo(*path).isFile();
    }).then(this, [this, assetId](bool now) {
        m_checking.remove(assetId);
        const auto before = m_available.constFind(assetId);
        const bool changed = before == m_available.cend() || *before != now;
        m_available.insert(assetId, now);
        if (changed)
            Q_EMIT availabilityChanged(assetId);
    });
}

std::optional<std::optional<QString>> FileLibrary::textPreview(const QString& assetId)
{
    if (auto it = m_texts.constFind(assetId); it != m_texts.cend())
        return *it;
    if (m_reading.contains(assetId))
        return std::nullopt;
    m_reading.insert(assetId);
    AssetStore& assets = m_assets;
    start<std::optional<QString>>([&assets, assetId] {
        const std::optional<QString> path = assets.pathSync(assetId);
        return path ? readTextPreview(*path) : std::nullopt;
    }).then(this, [this, assetId](const std::optional<QString>& text) {
        m_reading.remove(assetId);
        m_texts.insert(assetId, text);
        Q_EMIT textRead(assetId);
    });
    return std::nullopt;
}

void FileLibrary::forget(const QStringList& assetIds)
{
    for (const QString& id : assetIds) {
        m_available.remove(id);
        m_texts.remove(id);
    }
}

} // namespace pinora
