#include "cli/board_lookup.h"

#include <QStringList>

namespace pinora::cli {

std::expected<QString, QString> findBoard(const State& s, const QString& wanted)
{
    if (const BoardPtr board = s.boards.value(wanted)) {
        if (board->isColumn())
            return std::unexpected(QStringLiteral("board %1 is a column; choose a board").arg(wanted));
        return wanted;
    }
    QStringList named;
    s.boards.forEach([&](const QString& id, const BoardPtr& b) {
        if (!b->isColumn() && b->name == wanted)
            named << id;
    });
    if (named.isEmpty())
        return std::unexpected(QStringLiteral("there is no board named or with the id \"%1\"").arg(wanted));
    if (named.size() > 1) {
        named.sort();
        return std::unexpected(QStringLiteral("%1 boards are named \"%2\"; give one of their ids: %3")
                                   .arg(named.size())
                                   .arg(wanted, named.join(", ")));
    }
    return named.first();
}

} // namespace pinora::cli
