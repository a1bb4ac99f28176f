#pragma once

#include "io/preview/fetch_with_limits.h"
#include "io/preview/link_preview_fetch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTimer>

#include <vector>

namespace pinora {

class AssetStore;
class BoardStore;
class LinkView;

// Fetches the previews of link cards as they are shown. A card is due while it has an address
// and no stored preview; a due card whose view lies on a canvas's screen (or within a margin
// around it) waits for a fetch, in the order the cards came into view, and at most six
// fetches run at once. Running fetches are registered by card and address, so the same card
// and address are never fetched twice at a time. A result is stored only while the card still
// wants it (same address, no preview yet); otherwise its pictures are deleted. A fetch that
// fails leaves the card due the next time it comes into view.
class LinkPreviewFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRunning = 6;
    static constexpr int kMargin = 400; // screen pixels around each canvas's view

    LinkPreviewFetcher(BoardStore& store, AssetStore& assets, PreviewNetwork network,
                       QObject* parent = nullptr);
    ~LinkPreviewFetcher() override;

    // Views tell the fetcher when they come, change (address, preview, place) and go.
    void watch(LinkView* view);
    void viewChanged(LinkView* view);
    void unwatch(LinkView* view);

    // The registry key of a card's fetch.
    static QString key(const QString& nodeId, const QString& address);
    bool isRunning(const QString& nodeId, const QString& address) const;
    int runningCount() const { return int(m_running.size()); }
    // Node ids of the cards waiting for a fetch, first first.
    QStringList waiting() const;

Q_SIGNALS:
    // A fetch for the card started or ended.
    void runningChanged(const QString& nodeId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        bool shown = false;
        quint64 shownSince = 0; // when it last came into view, in checks
    };
    struct Waiting {
        QString key;
        QString boardId;
        QString nodeId;
        QString address;
        quint64 shownSince = 0;
        QPointF at; // scene position, to order cards that came into view together
    };
    struct Running {
        QString boardId;
        QString nodeId;
        QString address;
    };

    void scheduleCheck();
    void check();
    void followCanvas(QObject* canvas);
    void start(const Waiting& w);
    void finished(const QString& key, LinkPreviewResult result);

    BoardStore& m_store;
    AssetStore& m_assets;
    PreviewNetwork m_network;
    QHash<LinkView*, Watched> m_views;
    std::vector<Waiting> m_waiting;
    QHash<QString, Running> m_running;
    // Fetches that failed while their card stayed in view: not retried until it comes back.
    QSet<QString> m_failed;
    QSet<QObject*> m_canvases;
    quint64 m_checks = 0;
    QTimer m_checkTimer;
};

} // namespace pinora
