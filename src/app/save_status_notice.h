#pragma once

#include <QObject>

namespace pinora {

class DataFolderStore;
class NoticeStore;

// Keeps the user told while the documents cannot be written: a lasting notice "Pinora can't
// save your changes: …" with the reason from the disk, shown when writes start failing or the
// reason changes, and replaced by a short all-clear once a write gets through again.
class SaveStatusNotice : public QObject {
    Q_OBJECT
public:
    SaveStatusNotice(DataFolderStore& folder, NoticeStore& notices, QObject* parent = nullptr);

    static QString failureMessage(const QString& reason);

private:
    void follow();

    DataFolderStore& m_folder;
    NoticeStore& m_notices;
    QString m_shownReason;
    quint64 m_shownId = 0;
};

} // namespace pinora
