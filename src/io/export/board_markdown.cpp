#include "io/export/board_markdown.h"

#include "document/card_geometry.h"
#include "io/export/json_canvas.h"
#include "io/export/markdown_text.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace pinora {

namespace {

// A link destination: in angle brackets when it holds spaces or parentheses.
QString destination(const QString& path)
{
    QString out = path;
    out.replace(u'<', QLatin1StringView("%3C")).replace(u'>', QLatin1StringView("%3E"));
    const bool plain =
        std::none_of(out.cbegin(), out.cend(), [](QChar c) { return c.isSpace() || c == u'(' || c == u')'; });
    return plain ? out : u'<' + out + u'>';
}

class MarkdownWriter {
public:
    MarkdownWriter(const State& state, const ExportPlan& plan, const ExportPlan::BoardFiles& board)
        : m_state(state), m_plan(plan), m_board(board)
    {
    }

    QString write()
    {
        const BoardPtr board = m_state.boards.value(m_board.boardId);
        m_blocks << QStringLiteral("# ") + escapeMarkdown(board ? exportBoardName(*board) : m_board.stem);
        const std::vector<NodePtr> list = m_state.nodesByBoard.value(m_board.boardId).toVector();
        for (const NodePtr& node : readingOrder(list))
            card(*node, 2);
        return m_blocks.join(QStringLiteral("\n\n")) + u'\n';
    }

private:
    QString link(const QString& path) const { return destination(relativeExportPath(m_board.folder, path)); }

    void add(const QString& block)
    {
        if (!block.trimmed().isEmpty())
            m_blocks << block;
    }

    void card(const Node& node, int headingLevel)
    {
        if (!hasOwnData(node))
            return;
        switch (node.type) {
        case NodeType::text:
        case NodeType::todo:
            add(cardMarkdown(node));
            return;
        case NodeType::title:
            // Titles sit below the board's own heading.
            add(cardMarkdown(node, headingLevel));
            return;
        case NodeType::url: {
            const auto* data = node.dataAs<UrlData>();
            const LinkPreview* preview = data->shownPreview();
            const QString title = preview && preview->title ? preview->title->simplified() : QString();
            const QString url = QString::fromUtf8(QUrl(data->url).toEncoded());
            add(title.isEmpty() ? u'<' + url + u'>'
                                : QStringLiteral("[%1](%2)").arg(escapeMarkdown(title), destination(url)));
            return;
        }
        case NodeType::image:
            if (const QString path = m_plan.assetPath(node.dataAs<ImageData>()->assetId); !path.isEmpty())
                add(QStringLiteral("![](%1)").arg(link(path)));
            return;
        case NodeType::file: {
            const auto* data = node.dataAs<FileData>();
            if (const QString path = m_plan.assetPath(data->assetId); !path.isEmpty())
                add(QStringLiteral("[%1](%2)").arg(escapeMarkdown(data->name.simplified()), link(path)));
            return;
        }
        case NodeType::board: {
            const QString boardId = node.dataAs<BoardData>()->boardId;
            const BoardPtr board = m_state.boards.value(boardId);
            if (const ExportPlan::BoardFiles* files = m_plan.boardFiles(boardId); files && board)
                add(QStringLiteral("[%1](%2)")
                        .arg(escapeMarkdown(exportBoardName(*board)), link(files->markdownPath())));
            return;
        }
        case NodeType::column: {
            const BoardPtr board = m_state.boards.value(node.dataAs<ColumnData>()->boardId);
            const QString name = board ? board->name.simplified() : QString();
            add(QString(headingLevel, u'#') + u' ' +
                (name.isEmpty() ? QStringLiteral("Column") : escapeMarkdown(name)));
            // A column's cards keep the column's order.
            for (const NodePtr& item : columnItems(m_state, node))
                if (item->type != NodeType::column)
                    card(*item, headingLevel + 1);
            return;
        }
        case NodeType::shape:
        case NodeType::line:
        case NodeType::drawing:
            if (const auto it = m_plan.figures.find(node.id); it != m_plan.figures.end())
                add(QStringLiteral("![](%1)").arg(link(it->second)));
            return;
        case NodeType::frame:
            return;
        }
    }

    const State& m_state;
    const ExportPlan& m_plan;
    const ExportPlan::BoardFiles& m_board;
    QStringList m_blocks;
};

} // namespace

std::vector<NodePtr> readingOrder(std::span<const NodePtr> nodes)
{
    struct Placed {
        NodePtr node;
        Rect box;
    };
    std::vector<Placed> placed;
    placed.reserve(nodes.size());
    for (const NodePtr& node : nodes)
        if (node->type != NodeType::frame)
            placed.push_back({node, cardBox(*node)});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.box.y != b.box.y ? a.box.y < b.box.y : a.box.x < b.box.x;
    });
    std::vector<NodePtr> out;
    out.reserve(placed.size());
    for (size_t start = 0; start < placed.size();) {
        double rowEnd = placed[start].box.y + placed[start].box.height / 2;
        size_t end = start + 1;
        while (end < placed.size() && placed[end].box.y < rowEnd) {
            rowEnd = std::min(rowEnd, placed[end].box.y + placed[end].box.height / 2);
            ++end;
        }
        std::stable_sort(placed.begin() + qsizetype(start), placed.begin() + qsizetype(end),
                         [](const Placed& a, const Placed& b) { return a.box.x < b.box.x; });
        for (size_t i = start; i < end; ++i)
            out.push_back(placed[i].node);
        start = end;
    }
    return out;
}

QString boardMarkdown(const State& state, const ExportPlan& plan, const ExportPlan::BoardFiles& board)
{
    return MarkdownWriter(state, plan, board).write();
}

} // namespace pinora
