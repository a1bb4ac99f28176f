#pragma once

#include "document/state.h"

#include <QString>

#include <expected>

namespace pinora::cli {

// The board a command names: an id, else the one board with that name. A column, a name no
// board has, and a name several boards share (listing their ids) are refused with a message.
std::expected<QString, QString> findBoard(const State& s, const QString& wanted);

} // namespace pinora::cli
