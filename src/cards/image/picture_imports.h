#pragma once

#include <QObject>
#include <QSet>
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

    // Reads and stores the picture file off the UI thread; then, as one history step, the card
    // takes the picture and the size a new image card would have. A failure is logged and the
    // card stays empty. Nothing starts while the card is already adding.
    void add(BoardStore& store, const QString& boardId, const QString& nodeId, const QString& path);
    bool adding(const QString& nodeId) const { return m_adding.contains(nodeId); }

Q_SIGNALS:
    void finished(const QString& nodeId);

private:
    AssetStore& m_assets;
    QSet<QString> m_adding;
};

} // namespace pinora
