#include "persistence/asset_sweep.h"

#include "support/background_work.h"
#include "support/log.h"

namespace pinora {

AssetSweep::AssetSweep(AssetStore& assets, References referencedIds, QObject* parent)
    : QObject(parent), m_assets(assets), m_references(std::move(referencedIds))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AssetSweep::start);
}

AssetSweep::~AssetSweep()
{
    cancelAndWait(m_work);
}

void AssetSweep::schedule(int delayMs)
{
    m_timer.start(delayMs);
}

HostResult<QStringList> AssetSweep::sweep(AssetStore& assets, const QSet<QString>& referenced)
{
    auto stored = assets.keysSync();
    if (!stored)
        return std::unexpected(stored.error());
    // Read after the listing: a put that began while we listed is spared too.
    const QSet<QString> recent = assets.recentlyStored();
    QStringList unused;
    for (const auto& id : *stored)
        if (!referenced.contains(id) && !recent.contains(id))
            unused << id;
    if (!unused.isEmpty())
        assets.release(unused);
    return unused;
}

HostResult<QStringList> AssetSweep::runNow()
{
    auto removed = sweep(m_assets, m_references());
    if (!removed)
        log::warning(QStringLiteral("asset sweep failed"), removed.error());
    return removed;
}

void AssetSweep::suspend()
{
    ++m_suspended;
}

void AssetSweep::resume()
{
    if (m_suspended > 0 && --m_suspended == 0 && std::exchange(m_again, false))
        schedule();
}

void AssetSweep::start()
{
    if (m_running || m_suspended > 0) {
        m_again = true;
        return;
    }
    m_running = true;
    AssetStore& assets = m_assets;
    m_work = assets.run([&assets, referenced = m_references()] { return sweep(assets, referenced); });
    m_work.then(this, [this](const HostResult<QStringList>& removed) {
        m_running = false;
        if (!removed)
            log::warning(QStringLiteral("asset sweep failed"), removed.error());
        else
            Q_EMIT swept(*removed);
        if (m_suspended == 0 && std::exchange(m_again, false))
            schedule();
    });
}

} // namespace pinora
