#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

namespace pinora {

class AssetStore;
class BoardStore;

// Pictures being added to empty image cards ("Choose image" and drops on the card). An import
// belongs to the card, not to its view: it finishes even when the view goes meanwhile (the
// board was switched), and a new view of the card shows it still adding.
class PictureImports : public QObject {
    Q_OBJECT
public:
    explicit PictureImports(AssetStore& assets, QObject* parent = nullptr);
    // Waits for the imports under way: they write into the asset store.
    ~PictureImports() override;

    // Reads and stores the picture file off the UI thread; then, as one history step, the card
    // takes the picture and the size a new image card would have. A failure is logged and the
    // card stays empty. Nothing starts while the card is already adding.
    void add(BoardStore& store, const QString& boardId, const QString& nodeId, const QString& path);
    bool adding(const QString& nodeId) const { return m_adding.contains(nodeId); }

Q_SIGNALS:
    void finished(const QString& nodeId);

private:
    AssetStore& m_assets;
    QHash<QString, QFuture<void>> m_adding; // by card id
};

} // namespace pinora
