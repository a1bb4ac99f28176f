#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

namespace pinora {

class AssetStore;
class BoardStore;
class NoticeStore;

// Files being added to empty file cards ("Choose file" and drops on the card). An import belongs
// to the card, not to its view: it finishes even when the view goes meanwhile, and a new view of
// the card shows it still adding.
class FileImports : public QObject {
    Q_OBJECT
public:
    FileImports(AssetStore& assets, NoticeStore& notices, QObject* parent = nullptr);
    // Waits for the files still being stored.
    ~FileImports() override;

    // Reads and stores the file off the UI thread; then, as one history step, the card takes its
    // asset, name, size and type. A failure is logged and reported in the notice banner, and
    // the card stays empty. Nothing starts while the card is already adding.
    void add(BoardStore& store, const QString& boardId, const QString& nodeId, const QString& path);
    bool adding(const QString& nodeId) const { return m_adding.contains(nodeId); }
    NoticeStore& notices() const { return m_notices; }

Q_SIGNALS:
    void finished(const QString& nodeId);

private:
    AssetStore& m_assets;
    NoticeStore& m_notices;
    QHash<QString, QFuture<void>> m_adding; // by card id
};

} // namespace pinora
