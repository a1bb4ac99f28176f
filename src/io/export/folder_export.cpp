#include "io/export/folder_export.h"

#include "io/export/board_markdown.h"
#include "io/export/export_files.h"
#include "io/export/export_plan.h"
#include "io/export/json_canvas.h"

namespace pinora {

std::expected<FolderExport, QString> exportBoardFolder(const State& state, const QString& boardId,
                                                       const QString& folder,
                                                       const FolderExportSources& sources,
                                                       const FolderExportProgress& progress,
                                                       std::stop_token stop)
{
    const BoardPtr board = state.boards.value(boardId);
    if (!board || board->isColumn())
        return std::unexpected(QStringLiteral("There is no board with the id \u201c%1\u201d").arg(boardId));
    const ExportPlan plan = planExport(state, boardId, sources.assetFile);

    ExportFiles files(folder);
    if (auto opened = files.open(); !opened)
        return std::unexpected(opened.error());
    const int total = int(plan.boards.size() + plan.assets.size() + plan.figureNodes.size());
    int done = 0;
    auto step = [&]() -> std::expected<void, QString> {
        if (stop.stop_requested())
            return std::unexpected(folderExportCancelled);
        if (progress)
            progress(++done, total);
        return {};
    };
    auto run = [&]() -> std::expected<void, QString> {
        if (!plan.assets.empty() || !plan.figureNodes.empty())
            if (auto made = files.makeFolder(exportAssetFolder); !made)
                return made;
        for (const QString& path : plan.folders)
            if (auto made = files.makeFolder(path); !made)
                return made;
        for (const ExportPlan::BoardFiles& boardFiles : plan.boards) {
            if (auto written = files.write(boardFiles.canvasPath(), jsonCanvas(state, plan, boardFiles));
                !written)
                return written;
            if (auto written =
                    files.write(boardFiles.markdownPath(), boardMarkdown(state, plan, boardFiles).toUtf8());
                !written)
                return written;
            if (auto next = step(); !next)
                return next;
        }
        for (const Node* node : plan.figureNodes) {
            if (auto written = files.write(plan.figures.at(node->id), sources.figureSvg(*node)); !written)
                return written;
            if (auto next = step(); !next)
                return next;
        }
        for (const auto& [id, asset] : plan.assets) {
            if (auto copied = files.copy(asset.path, asset.source); !copied)
                return copied;
            if (auto next = step(); !next)
                return next;
        }
        return files.commit();
    };
    if (auto result = run(); !result) {
        files.discard();
        return std::unexpected(result.error());
    }
    return FolderExport{int(plan.boards.size()), files.fileCount(), files.bytes(), plan.problems};
}

} // namespace pinora
