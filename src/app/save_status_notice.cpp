#include "app/save_status_notice.h"

#include "canvas/notice_store.h"
#include "persistence/data_folder_store.h"

namespace pinora {

SaveStatusNotice::SaveStatusNotice(DataFolderStore& folder, NoticeStore& notices, QObject* parent)
    : QObject(parent), m_folder(folder), m_notices(notices)
{
    connect(&m_folder, &DataFolderStore::saveStatusChanged, this, &SaveStatusNotice::follow);
}

QString SaveStatusNotice::failureMessage(const QString& reason)
{
    return QStringLiteral("Pinora can't save your changes: %1").arg(reason);
}

void SaveStatusNotice::follow()
{
    const auto& failing = m_folder.failing();
    if (failing.empty()) {
        if (m_shownReason.isEmpty())
            return;
        m_shownReason.clear();
        // Only replace the failure notice itself, never a newer one about something else.
        if (m_notices.notice() && m_notices.notice()->id == m_shownId)
            m_notices.show(QStringLiteral("Your changes are saved again."));
        return;
    }
    // The board's reason first: it is the document that matters most.
    const QString reason = failing.contains(DataFolderStore::boardKey) ? failing.at(DataFolderStore::boardKey)
                                                                       : failing.begin()->second;
    if (reason == m_shownReason)
        return; // retries failing the same way: dismissed stays dismissed
    m_shownReason = reason;
    m_notices.showLasting(failureMessage(reason));
    m_shownId = m_notices.notice()->id;
}

} // namespace pinora
