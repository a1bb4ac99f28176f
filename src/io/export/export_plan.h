#pragma once

#include "document/state.h"
#include "io/export/safe_names.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pinora {

// Where every file of a folder export goes, decided before anything is written. Paths are
// relative to the export's top folder, with "/" between folders.
struct ExportPlan {
    struct BoardFiles {
        QString boardId;
        QString folder; // "" for the exported board itself
        QString stem;   // "<stem>.canvas" and "<stem>.md" in the folder
        QString canvasPath() const { return joined(folder, stem + QStringLiteral(".canvas")); }
        QString markdownPath() const { return joined(folder, stem + QStringLiteral(".md")); }
    };
    struct Asset {
        QString path;   // "assets/..."
        QString source; // the stored file it is copied from
    };

    std::vector<BoardFiles> boards; // the exported board first, then breadth first
    std::map<QString, size_t> boardIndex;
    std::map<QString, Asset> assets;      // by asset id; missing assets are left out
    std::map<QString, QString> figures;   // node id -> "assets/....svg"
    std::vector<const Node*> figureNodes; // in the order named
    QStringList folders;                  // to make, parents first
    QStringList problems;

    const BoardFiles* boardFiles(const QString& boardId) const;
    // The asset's path, or empty when it is missing.
    QString assetPath(const std::optional<QString>& assetId) const;

    static QString joined(const QString& folder, const QString& name)
    {
        return folder.isEmpty() ? name : folder + u'/' + name;
    }
};

inline const QString exportAssetFolder = QStringLiteral("assets");

// The cards of a board as the export sees them: a column's cards follow it, read from its board.
std::vector<NodePtr> columnItems(const State& state, const Node& column);

// A board's name shown in exports: its name, or "Untitled board".
QString exportBoardName(const Board& board);

// Plans the export of boardId (which must exist) and the boards its cards open, each once.
// assetFile finds a stored asset's file (none when missing).
ExportPlan planExport(const State& state, const QString& boardId,
                      const std::function<std::optional<QString>(const QString&)>& assetFile);

// A link from a file in the folder `from` to `path` (both from the top folder).
QString relativeExportPath(const QString& from, const QString& path);

} // namespace pinora
