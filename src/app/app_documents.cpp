#include "app/app_documents.h"

#include "richtext/stored_html.h"

namespace pinora {

AppDocuments::AppDocuments(DataFolderStore& folder, BoardStore& board, SettingsStore& settings)
    : m_writer(folder), m_board(board, folder, m_writer, &plainTextToNoteHtml), m_settings(settings, folder)
{
}

} // namespace pinora
