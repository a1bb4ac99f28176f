#pragma once

#include "document/state.h"

#include <QString>

#include <expected>

namespace pinora {
class LocalHostServices;
}

namespace pinora::cli {

// The board document of a data folder as the app would read it (migrated in memory only),
// read as it is on disk without the instance lock: the app only ever replaces the file whole,
// so this works while it runs and changes nothing. An empty document when there is none; the
// message ("could not read ...", "board.json cannot be read: ...") when it cannot be read.
std::expected<State, QString> readStoredState(LocalHostServices& host);

} // namespace pinora::cli
