#include "cli/stored_state.h"

#include "host/local_host_services.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"

#include <QDateTime>

namespace pinora::cli {

std::expected<State, QString> readStoredState(LocalHostServices& host)
{
    const QString name = QStringLiteral("board.json");
    std::optional<QByteArray> text;
    if (auto exists = host.exists(name); !exists) {
        return std::unexpected(QStringLiteral("could not read ") + exists.error());
    } else if (*exists) {
        auto bytes = host.readFile(name);
        if (!bytes)
            return std::unexpected(QStringLiteral("could not read ") + bytes.error());
        text = std::move(*bytes);
    }
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    BoardLoad load =
        loadBoardDocument(std::move(text), initialState(liveContext()), &plainTextToNoteHtml, now);
    if (load.outcome == BoardLoad::Outcome::refused)
        return std::unexpected(QStringLiteral("board.json cannot be read: ") + load.error);
    return std::move(load.state);
}

} // namespace pinora::cli
