#pragma once

#include "persistence/board_document.h"
#include "persistence/coalescing_writer.h"
#include "persistence/settings_persistence.h"

#include <optional>

namespace pinora {

class BoardStore;
class DataFolderStore;
class SettingsStore;

// The board and settings documents tied to the data folder: both are read into their stores
// the moment this is made (before any view reads them) and saved after every change from
// then on. The data folder must outlive it.
class AppDocuments {
public:
    AppDocuments(DataFolderStore& folder, BoardStore& board, SettingsStore& settings);
    // With the board document already loaded (see BoardPersistence).
    AppDocuments(DataFolderStore& folder, BoardStore& board, SettingsStore& settings, BoardLoad load);

    // What the user should hear about the stored documents (a file that exists but cannot be
    // read, a damaged or newer board kept as a copy); given once. lasting: the notice must stay
    // until dismissed, as changes are not being saved.
    struct Notice {
        QString message;
        bool lasting = false;
    };
    std::optional<Notice> takeNotice();
    const BoardPersistence& board() const { return m_board; }
    CoalescingWriter& writer() { return m_writer; }

private:
    DataFolderStore& m_folder;
    bool m_told = false;
    CoalescingWriter m_writer; // first in, last out: the board hands it every new state
    BoardPersistence m_board;
    SettingsPersistence m_settings;
};

} // namespace pinora
