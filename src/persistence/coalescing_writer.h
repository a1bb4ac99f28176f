#pragma once

#include "persistence/data_folder_store.h"

#include <rapidjson/document.h>

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

namespace pinora {

// Turns a stream of document changes into at most one write per delay. The first unsaved
// change of a burst fixes when the write happens, so continuous editing still reaches the
// disk about every `delay` ms. Pending documents are handed over at once on "pinora:flush"
// and whenever the application is hidden, deactivated or suspended.
class CoalescingWriter : public QObject {
    Q_OBJECT
public:
    explicit CoalescingWriter(DataFolderStore& store, int delayMs = 250, QObject* parent = nullptr);
    ~CoalescingWriter() override;

    // What getItem found: the pending document when there is one, else the stored text parsed.
    struct Item {
        std::shared_ptr<const PendingDocument> pending;
        std::optional<rapidjson::Document> parsed;
        bool isNull() const { return !pending && !parsed; }
    };
    Item getItem(const QString& key) const;
    // Only the pending document, for readers that parse the stored text their own way.
    std::shared_ptr<const PendingDocument> pendingItem(const QString& key) const;
    void setItem(const QString& key, std::shared_ptr<const PendingDocument> document);
    void removeItem(const QString& key);

    // Hands every pending document to the store now.
    void writePending();
    bool hasPending() const { return !m_pending.empty(); }
    int delayMs() const { return m_delayMs; }

private:
    DataFolderStore& m_store;
    const int m_delayMs;
    std::map<QString, std::shared_ptr<const PendingDocument>> m_pending;
    QTimer m_timer;
};

} // namespace pinora
