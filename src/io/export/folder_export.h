#pragma once

#include "document/state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

namespace pinora {

// Where the export finds what cards refer to outside the document.
struct FolderExportSources {
    // The file of a stored asset; none when it is missing.
    std::function<std::optional<QString>(const QString& assetId)> assetFile;
    // A shape, line or drawing card as an SVG picture of its box.
    std::function<QByteArray(const Node& node)> figureSvg;
};

struct FolderExport {
    int boards = 0;
    int files = 0;
    qint64 bytes = 0;
    // What could not be exported as it is (missing pictures and files), one line each.
    QStringList problems;
};

// Reports (done, total) steps; called on the thread doing the work.
using FolderExportProgress = std::function<void(int done, int total)>;

inline const QString folderExportCancelled = QStringLiteral("Export cancelled");

// Writes a board and every board below it into `folder` as open files: the board's own
// "<name>.canvas" (JSON Canvas 1.0) and "<name>.md" at the top, each board opened from one of its
// cards in a folder of its name below its parent's, and the pictures, files and figures of all
// of them in "assets/". The folder must be empty or new (its parent must exist). Nothing outside
// it is touched, and on any failure or a stop it is left as it was found. Safe on a worker
// thread: the state is immutable.
std::expected<FolderExport, QString> exportBoardFolder(const State& state, const QString& boardId,
                                                       const QString& folder,
                                                       const FolderExportSources& sources,
                                                       const FolderExportProgress& progress = {},
                                                       std::stop_token stop = {});

} // namespace pinora
