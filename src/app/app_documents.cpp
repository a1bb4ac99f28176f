#include "app/app_documents.h"

#include "persistence/data_folder_store.h"
#include "richtext/stored_html.h"

namespace pinora {

AppDocuments::AppDocuments(DataFolderStore& folder, BoardStore& board, SettingsStore& settings)
    : m_folder(folder), m_writer(folder), m_board(board, folder, m_writer, &plainTextToNoteHtml),
      m_settings(settings, folder)
{
}

AppDocuments::AppDocuments(DataFolderStore& folder, BoardStore& board, SettingsStore& settings,
                           BoardLoad load)
    : m_folder(folder), m_writer(folder), m_board(board, folder, m_writer, std::move(load)),
      m_settings(settings, folder)
{
}

std::optional<AppDocuments::Notice> AppDocuments::takeNotice()
{
    if (m_told)
        return std::nullopt;
    m_told = true;
    const auto& unreadable = m_folder.unreadable();
    if (unreadable.empty()) {
        if (auto board = m_board.takeNotice())
            return Notice{*board, !m_board.saving()};
        return std::nullopt;
    }
    // The host's error names the file and the reason, e.g. "could not read /…/board.json:
    // Permission denied".
    QStringList reasons;
    for (const auto& [key, error] : unreadable)
        reasons << error;
    const bool board = unreadable.contains(DataFolderStore::boardKey);
    const bool settings = unreadable.contains(DataFolderStore::settingsKey);
    const QString what = board && settings ? QStringLiteral("your boards and settings")
                         : board           ? QStringLiteral("your boards")
                                           : QStringLiteral("your settings");
    return Notice{QStringLiteral("Pinora can't read %1 (%2). The file is left as it is, and changes made now "
                                 "will not be saved.")
                      .arg(what, reasons.join(QStringLiteral("; "))),
                  true};
}

} // namespace pinora
