#include "persistence/asset_store.h"

#include "persistence/media_types.h"
#include "support/log.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pinora {
namespace {

const QString assetsDir = QStringLiteral("assets");

QString assetPath(const QString& fileName)
{
    return assetsDir + QLatin1Char('/') + fileName;
}

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

bool isValidAssetId(const QString& id)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return shape.match(id).hasMatch();
}

AssetStore::AssetStore(HostServices& host, Clock clock, QObject* parent)
    : QObject(parent), m_host(host), m_clock(clock ? std::move(clock) : Clock(steadyNow))
{
    // Decoding and disk work yield to the UI thread (each task lowers its thread's priority),
    // so the window keeps drawing meanwhile.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

AssetStore::~AssetStore()
{
    m_stopping = true;
    m_pool.waitForDone();
}

HostResult<void> AssetStore::relist()
{
    auto entries = m_host.readDir(assetsDir);
    if (!entries)
        return std::unexpected(entries.error());
    std::map<QString, QString> index;
    for (const auto& e : *entries) {
        // A ".tmp" file is a write in progress (or one a crash cut short): never an asset.
        if (!e.isFile || e.name.endsWith(QLatin1String(".tmp")))
            continue;
        const int dot = e.name.lastIndexOf(QLatin1Char('.'));
        const QString id = dot < 0 ? e.name : e.name.left(dot);
        if (isValidAssetId(id))
            index[id] = e.name;
    }
    std::lock_guard lock(m_mutex);
    m_index = std::move(index);
    m_indexed = true;
    return {};
}

std::optional<QString> AssetStore::fileNameOf(const QString& id)
{
    if (!isValidAssetId(id))
        return std::nullopt;
    {
        std::lock_guard lock(m_mutex);
        if (m_indexed)
            if (auto it = m_index.find(id); it != m_index.end())
                return it->second;
    }
    // Not known yet (first use, or stored by another path): look once more on disk.
    if (!relist())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (auto it = m_index.find(id); it != m_index.end())
        return it->second;
    return std::nullopt;
}

HostResult<void> AssetStore::putSync(const QString& id, const Blob& blob)
{
    if (!isValidAssetId(id))
        return std::unexpected(QStringLiteral("invalid asset id: %1").arg(id.left(64)));
    {
        std::lock_guard lock(m_mutex);
        m_recent[id] = m_clock();
    }
    if (!m_indexed)
        relist(); // so an older file of this id under another extension is found
    const QString fileName = id + extensionForMime(blob.mime);
    // Through a temporary file, so a crash never leaves a cut-off picture behind a card.
    const QString tmp = assetPath(fileName + QStringLiteral(".tmp"));
    if (auto w = m_host.writeFile(tmp, blob.bytes); !w) {
        m_host.remove(tmp);
        return w;
    }
    if (auto r = m_host.rename(tmp, assetPath(fileName)); !r) {
        m_host.remove(tmp);
        return r;
    }
    adopt(id, fileName);
    return {};
}

void AssetStore::adopt(const QString& id, const QString& fileName)
{
    QString older;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_index.find(id); it != m_index.end() && it->second != fileName)
            older = it->second;
        m_index[id] = fileName;
    }
    if (!older.isEmpty())
        m_host.remove(assetPath(older));
}

QString AssetStore::assetsFolder() const
{
    QString folder = m_host.resolveDirectory(BaseDirectory::AppData);
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + assetsDir;
}

HostResult<AssetStore::StagedAsset> AssetStore::stageSync(const QString& id, const QString& mime,
                                                          const Fill& fill)
{
    if (!isValidAssetId(id))
        return std::unexpected(QStringLiteral("invalid asset id: %1").arg(id.left(64)));
    {
        std::lock_guard lock(m_mutex);
        m_recent[id] = m_clock();
    }
    if (!m_indexed)
        relist();
    StagedAsset staged;
    staged.id = id;
    staged.fileName = id + extensionForMime(mime);
    // A name of its own per write, ending in ".tmp" so that no listing takes it for an asset.
    staged.tempName = staged.fileName + QLatin1Char('.') +
                      QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
    QDir().mkpath(assetsFolder());
    QFile file(assetsFolder() + QLatin1Char('/') + staged.tempName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::unexpected(
            QStringLiteral("could not open %1: %2").arg(file.fileName(), file.errorString()));
    auto filled = fill(file);
    if (filled && !file.flush())
        filled = std::unexpected(
            QStringLiteral("could not write %1: %2").arg(file.fileName(), file.errorString()));
    file.close();
    if (!filled) {
        file.remove();
        return std::unexpected(filled.error());
    }
    return staged;
}

std::expected<void, AssetStore::CommitFailure> AssetStore::commitStaged(const std::vector<StagedAsset>& batch)
{
    const QString folder = assetsFolder() + QLatin1Char('/');
    // Every staged byte reaches the disk before any name points at it, so a power cut leaves
    // either the old asset or the whole new one. One sync of the file system costs far less
    // than a sync per file, which would wait for the disk once per asset.
    const int fd = ::open(QFile::encodeName(assetsFolder()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return std::unexpected(
            CommitFailure{0, QStringLiteral("could not open %1: %2")
                                 .arg(assetsFolder(), QString::fromLocal8Bit(std::strerror(errno)))});
    const auto closeFolder = qScopeGuard([fd] { ::close(fd); });
#ifdef Q_OS_LINUX
    const bool synced = ::syncfs(fd) == 0;
#else
    bool synced = true;
    for (const StagedAsset& staged : batch) {
        QFile file(folder + staged.tempName);
        synced = synced && file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
    }
#endif
    if (!synced)
        return std::unexpected(
            CommitFailure{0, QStringLiteral("could not sync %1: %2")
                                 .arg(assetsFolder(), QString::fromLocal8Bit(std::strerror(errno)))});
    std::expected<void, CommitFailure> result;
    for (size_t i = 0; i < batch.size(); ++i) {
        const StagedAsset& staged = batch[i];
        // rename(2) replaces an older file of the asset in one step.
        if (std::rename(QFile::encodeName(folder + staged.tempName).constData(),
                        QFile::encodeName(folder + staged.fileName).constData()) != 0) {
            result = std::unexpected(
                CommitFailure{i, QStringLiteral("could not rename %1: %2")
                                     .arg(staged.tempName, QString::fromLocal8Bit(std::strerror(errno)))});
            break;
        }
        adopt(staged.id, staged.fileName);
    }
    ::fsync(fd);
    return result;
}

void AssetStore::discardStaged(const StagedAsset& staged)
{
    m_host.remove(assetPath(staged.tempName));
}

std::optional<qint64> AssetStore::availableBytes() const
{
    const QStorageInfo disk(assetsFolder());
    if (!disk.isValid() || !disk.isReady())
        return std::nullopt;
    return disk.bytesAvailable();
}

std::optional<Blob> AssetStore::getSync(const QString& id)
{
    auto fileName = fileNameOf(id);
    if (!fileName)
        return std::nullopt;
    auto bytes = m_host.readFile(assetPath(*fileName));
    if (!bytes) {
        log::warning(QStringLiteral("could not read asset"),
                     *fileName + QStringLiteral(": ") + bytes.error());
        return std::nullopt;
    }
    return Blob{*bytes, mimeForFileName(*fileName)};
}

HostResult<void> AssetStore::deleteSync(const QStringList& ids)
{
    if (ids.isEmpty())
        return {};
    if (!m_indexed)
        if (auto r = relist(); !r)
            return r;
    QString firstError;
    for (const auto& id : ids) {
        QString fileName;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_index.find(id);
            if (it == m_index.end())
                continue;
            fileName = it->second;
            m_index.erase(it);
        }
        auto exists = m_host.exists(assetPath(fileName));
        if (exists && *exists)
            if (auto r = m_host.remove(assetPath(fileName)); !r && firstError.isEmpty())
                firstError = r.error();
    }
    if (!firstError.isEmpty())
        return std::unexpected(firstError);
    return {};
}

HostResult<QStringList> AssetStore::keysSync()
{
    if (auto r = relist(); !r)
        return std::unexpected(r.error());
    std::lock_guard lock(m_mutex);
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(m_index.size()));
    for (const auto& [id, _] : m_index)
        ids << id;
    return ids;
}

std::optional<QString> AssetStore::pathSync(const QString& id)
{
    auto fileName = fileNameOf(id);
    if (!fileName)
        return std::nullopt;
    return assetsFolder() + QLatin1Char('/') + *fileName;
}

QFuture<HostResult<void>> AssetStore::put(const QString& id, Blob blob)
{
    {
        // Counted as recent from the moment it is asked for, so a sweep running meanwhile spares it.
        std::lock_guard lock(m_mutex);
        m_recent[id] = m_clock();
    }
    return run([this, id, blob = std::move(blob)] { return putSync(id, blob); });
}

QFuture<std::optional<Blob>> AssetStore::get(const QString& id)
{
    return run([this, id] { return getSync(id); });
}

QFuture<HostResult<void>> AssetStore::remove(const QStringList& ids)
{
    return run([this, ids] { return deleteSync(ids); });
}

QFuture<HostResult<QStringList>> AssetStore::keys()
{
    return run([this] { return keysSync(); });
}

QFuture<QImage> AssetStore::displayHandle(const QString& id)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_handles.find(id); it != m_handles.end())
        return it->second;
    auto future = run([this, id] {
        auto blob = getSync(id);
        if (!blob) {
            log::warning(QStringLiteral("could not load asset"), id + QStringLiteral(": not found"));
            return QImage();
        }
        QBuffer buffer(&blob->bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            log::warning(QStringLiteral("could not load asset"),
                         id + QStringLiteral(": ") + reader.errorString());
        return image;
    });
    m_handles.emplace(id, future);
    return future;
}

bool AssetStore::hasDisplayHandle(const QString& id) const
{
    std::lock_guard lock(m_mutex);
    return m_handles.contains(id);
}

HostResult<void> AssetStore::release(const QStringList& ids)
{
    {
        std::lock_guard lock(m_mutex);
        for (const auto& id : ids)
            m_handles.erase(id);
    }
    auto result = deleteSync(ids);
    if (!result)
        log::warning(QStringLiteral("could not delete assets"), result.error());
    QMetaObject::invokeMethod(
        this, [this, ids] { Q_EMIT released(ids); }, Qt::QueuedConnection);
    return result;
}

QSet<QString> AssetStore::recentlyStored()
{
    std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    QSet<QString> ids;
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        if (now - it->second >= recentWindow) {
            it = m_recent.erase(it);
        } else {
            ids.insert(it->first);
            ++it;
        }
    }
    return ids;
}

} // namespace pinora
