#include "io/export/export_plan.h"

#include <QFileInfo>

#include <deque>
#include <set>

namespace pinora {

namespace {

class Planner {
public:
    Planner(const State& state, const std::function<std::optional<QString>(const QString&)>& assetFile)
        : m_state(state), m_assetFile(assetFile)
    {
    }

    ExportPlan run(const QString& rootId)
    {
        const BoardPtr root = m_state.boards.value(rootId);
        const QString stem = safeFileName(exportBoardName(*root), QStringLiteral("Board"));
        FolderNames& top = m_names[QString()];
        top.reserve(exportAssetFolder);
        addBoard(rootId, QString(), stem);
        // Breadth first: a board's folder is named before those of the boards deeper down, so
        // names near the top win collisions.
        for (size_t i = 0; i < m_plan.boards.size(); ++i) {
            const ExportPlan::BoardFiles files = m_plan.boards[i];
            for (const NodePtr& node : m_state.nodesByBoard.value(files.boardId))
                visit(*node, files);
        }
        return std::move(m_plan);
    }

private:
    void addBoard(const QString& id, const QString& folder, const QString& stem)
    {
        FolderNames& names = m_names[folder];
        names.claim(stem, QStringLiteral(".canvas"));
        names.claim(stem, QStringLiteral(".md"));
        m_plan.boardIndex[id] = m_plan.boards.size();
        m_plan.boards.push_back({id, folder, stem});
    }

    void visit(const Node& node, const ExportPlan::BoardFiles& on)
    {
        switch (node.type) {
        case NodeType::board:
            if (const auto* data = node.dataAs<BoardData>())
                openBoard(data->boardId, on);
            break;
        case NodeType::column:
            for (const NodePtr& item : columnItems(m_state, node))
                if (item->type != NodeType::column)
                    visit(*item, on);
            break;
        case NodeType::image:
            if (const auto* data = node.dataAs<ImageData>())
                nameAsset(data->assetId, QString(), QStringLiteral("image"), node, on);
            break;
        case NodeType::file:
            if (const auto* data = node.dataAs<FileData>())
                nameAsset(data->assetId, data->name, QStringLiteral("file"), node, on);
            break;
        case NodeType::shape:
        case NodeType::line:
        case NodeType::drawing: {
            const QString word = node.type == NodeType::shape  ? QStringLiteral("shape")
                                 : node.type == NodeType::line ? QStringLiteral("line")
                                                               : QStringLiteral("drawing");
            const int n = ++m_counts[word];
            m_plan.figures[node.id] = ExportPlan::joined(
                exportAssetFolder,
                m_assetNames.claim(QStringLiteral("%1 %2").arg(word).arg(n), QStringLiteral(".svg")));
            m_plan.figureNodes.push_back(&node);
            break;
        }
        default:
            break;
        }
    }

    void openBoard(const QString& id, const ExportPlan::BoardFiles& parent)
    {
        const BoardPtr board = m_state.boards.value(id);
        // A board met before (a second card for it, or a tree that loops back) is linked, not
        // exported again.
        if (!board || board->isColumn() || m_plan.boardIndex.contains(id))
            return;
        const QString name =
            m_names[parent.folder].claim(safeFileName(exportBoardName(*board), QStringLiteral("Board")));
        const QString folder = ExportPlan::joined(parent.folder, name);
        m_plan.folders << folder;
        addBoard(id, folder, name);
    }

    void nameAsset(const std::optional<QString>& assetId, const QString& fileName, const QString& word,
                   const Node& node, const ExportPlan::BoardFiles& on)
    {
        if (!assetId)
            return;
        if (m_plan.assets.contains(*assetId))
            return;
        const std::optional<QString> source = m_assetFile(*assetId);
        if (!source) {
            const BoardPtr board = m_state.boards.value(on.boardId);
            m_plan.problems << QStringLiteral("%1 missing: card %2 on board \u201c%3\u201d")
                                   .arg(word == QLatin1String("image") ? QStringLiteral("picture")
                                                                       : QStringLiteral("file"),
                                        node.id, board ? exportBoardName(*board) : on.boardId);
            return;
        }
        const QString storedSuffix = QFileInfo(*source).suffix();
        QString stem;
        QString suffix;
        if (!fileName.trimmed().isEmpty()) {
            const QString safe = safeFileName(fileName, QString());
            const QFileInfo info(safe);
            suffix = info.suffix();
            stem = info.completeBaseName();
            if (stem.isEmpty() || suffix.isEmpty()) {
                stem = safe;
                suffix = storedSuffix;
            }
        }
        if (stem.isEmpty()) {
            stem = QStringLiteral("%1 %2").arg(word).arg(++m_counts[word]);
            suffix = storedSuffix;
        }
        const QString name = m_assetNames.claim(stem, suffix.isEmpty() ? QString() : u'.' + suffix);
        m_plan.assets[*assetId] = {ExportPlan::joined(exportAssetFolder, name), *source};
    }

    const State& m_state;
    const std::function<std::optional<QString>(const QString&)>& m_assetFile;
    ExportPlan m_plan;
    std::map<QString, FolderNames> m_names; // by folder
    FolderNames m_assetNames;
    std::map<QString, int> m_counts;
};

} // namespace

const ExportPlan::BoardFiles* ExportPlan::boardFiles(const QString& boardId) const
{
    const auto it = boardIndex.find(boardId);
    return it == boardIndex.end() ? nullptr : &boards[it->second];
}

QString ExportPlan::assetPath(const std::optional<QString>& assetId) const
{
    if (!assetId)
        return {};
    const auto it = assets.find(*assetId);
    return it == assets.end() ? QString() : it->second.path;
}

std::vector<NodePtr> columnItems(const State& state, const Node& column)
{
    const auto* data = column.dataAs<ColumnData>();
    if (!data)
        return {};
    return state.nodesByBoard.value(data->boardId).toVector();
}

QString exportBoardName(const Board& board)
{
    const QString name = board.name.simplified();
    return name.isEmpty() ? QStringLiteral("Untitled board") : name;
}

ExportPlan planExport(const State& state, const QString& boardId,
                      const std::function<std::optional<QString>(const QString&)>& assetFile)
{
    return Planner(state, assetFile).run(boardId);
}

QString relativeExportPath(const QString& from, const QString& path)
{
    const QStringList folders = from.split(u'/', Qt::SkipEmptyParts);
    QStringList target = path.split(u'/');
    qsizetype common = 0;
    while (common < folders.size() && common + 1 < target.size() && folders[common] == target[common])
        ++common;
    return QStringLiteral("../").repeated(folders.size() - common) + target.mid(common).join(u'/');
}

} // namespace pinora
