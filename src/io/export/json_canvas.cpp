#include "io/export/json_canvas.h"

#include "document/card_geometry.h"
#include "io/export/markdown_text.h"
#include "support/numbers.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QRegularExpression>

#include <algorithm>

namespace pinora {

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void string(Writer& w, const char* key, const QString& value)
{
    w.Key(key);
    const QByteArray utf8 = value.toUtf8();
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

bool isHexColor(const std::optional<QString>& color)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return color && hex.match(*color).hasMatch();
}

class CanvasWriter {
public:
    CanvasWriter(const State& state, const ExportPlan& plan) : m_state(state), m_plan(plan)
    {
        m_w.SetIndent('\t', 1);
    }

    QByteArray write(const NodeList& list)
    {
        m_w.StartObject();
        m_w.Key("nodes");
        m_w.StartArray();
        for (const NodePtr& node : list)
            if (node->type == NodeType::frame)
                card(*node, cardBox(*node));
        for (const NodePtr& node : list)
            if (node->type != NodeType::frame)
                card(*node, cardBox(*node));
        m_w.EndArray();
        m_w.Key("edges");
        m_w.StartArray();
        m_w.EndArray();
        m_w.EndObject();
        return QByteArray(m_buffer.GetString(), qsizetype(m_buffer.GetSize()));
    }

private:
    void start(const QString& id, const char* type, const Rect& box, const std::optional<QString>& color)
    {
        m_w.StartObject();
        string(m_w, "id", id);
        m_w.Key("type");
        m_w.String(type);
        m_w.Key("x");
        m_w.Int64(qint64(roundHalfUp(box.x)));
        m_w.Key("y");
        m_w.Int64(qint64(roundHalfUp(box.y)));
        m_w.Key("width");
        m_w.Int64(std::max<qint64>(1, qint64(roundHalfUp(box.width))));
        m_w.Key("height");
        m_w.Int64(std::max<qint64>(1, qint64(roundHalfUp(box.height))));
        if (isHexColor(color))
            string(m_w, "color", color->toLower());
    }

    void text(const Node& node, const Rect& box, const QString& markdown, const std::optional<QString>& color)
    {
        start(node.id, "text", box, color);
        string(m_w, "text", markdown);
        m_w.EndObject();
    }

    void file(const Node& node, const Rect& box, const QString& path,
              const std::optional<QString>& color = {})
    {
        start(node.id, "file", box, color);
        string(m_w, "file", path);
        m_w.EndObject();
    }

    void card(const Node& node, const Rect& box)
    {
        if (!hasOwnData(node))
            return;
        switch (node.type) {
        case NodeType::text:
            text(node, box, cardMarkdown(node), node.dataAs<TextData>()->background);
            return;
        case NodeType::title: {
            const auto* data = node.dataAs<TitleData>();
            text(node, box, cardMarkdown(node), data->background ? data->background : data->color);
            return;
        }
        case NodeType::todo:
            text(node, box, cardMarkdown(node), {});
            return;
        case NodeType::url: {
            const auto* data = node.dataAs<UrlData>();
            start(node.id, "link", box, {});
            string(m_w, "url", data->url);
            // Not in the format's own members; readers skip members they don't know.
            if (const LinkPreview* preview = data->shownPreview(); preview && preview->title)
                string(m_w, "title", *preview->title);
            m_w.EndObject();
            return;
        }
        case NodeType::image:
        case NodeType::file: {
            const std::optional<QString> assetId = node.type == NodeType::image
                                                       ? node.dataAs<ImageData>()->assetId
                                                       : node.dataAs<FileData>()->assetId;
            const QString path = m_plan.assetPath(assetId);
            if (!path.isEmpty())
                file(node, box, path);
            else if (node.type == NodeType::image)
                text(node, box, QStringLiteral("_Missing picture_"), {});
            else
                text(node, box,
                     QStringLiteral("_Missing file: %1_").arg(escapeMarkdown(node.dataAs<FileData>()->name)),
                     {});
            return;
        }
        case NodeType::board: {
            const QString boardId = node.dataAs<BoardData>()->boardId;
            const BoardPtr board = m_state.boards.value(boardId);
            if (const ExportPlan::BoardFiles* files = m_plan.boardFiles(boardId))
                file(node, box, files->canvasPath(), board ? board->color : std::nullopt);
            else
                text(node, box, QStringLiteral("_Missing board_"), {});
            return;
        }
        case NodeType::column:
            column(node, box);
            return;
        case NodeType::frame:
            start(node.id, "group", box, node.dataAs<FrameData>()->color);
            m_w.EndObject();
            return;
        case NodeType::shape:
        case NodeType::line:
        case NodeType::drawing:
            if (const auto it = m_plan.figures.find(node.id); it != m_plan.figures.end())
                file(node, box, it->second);
            return;
        }
    }

    void column(const Node& node, const Rect& box)
    {
        const std::vector<NodePtr> items = columnItems(m_state, node);
        const double itemWidth = std::max(1.0, box.width - 2 * kExportColumnPad);
        std::vector<Rect> boxes;
        double y = box.y + kExportColumnHeader;
        for (const NodePtr& item : items) {
            // An item takes the column's width; its height scales with it where the kind keeps
            // its proportions.
            const Size own = cardSize(*item);
            double height = own.height;
            if ((item->type == NodeType::image || item->type == NodeType::drawing) && own.width > 0)
                height = own.height * itemWidth / own.width;
            boxes.push_back({box.x + kExportColumnPad, y, itemWidth, height});
            y += height + kExportColumnGap;
        }
        Rect group = box;
        group.height =
            std::max(box.height, y - box.y - (items.empty() ? 0 : kExportColumnGap) + kExportColumnPad);
        start(node.id, "group", group, {});
        const BoardPtr board = m_state.boards.value(node.dataAs<ColumnData>()->boardId);
        if (board)
            string(m_w, "label", board->name);
        m_w.EndObject();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->type != NodeType::column)
                card(*items[i], boxes[i]);
    }

    const State& m_state;
    const ExportPlan& m_plan;
    rapidjson::StringBuffer m_buffer;
    Writer m_w{m_buffer};
};

} // namespace

bool hasOwnData(const Node& node)
{
    return node.data && node.data->index() == size_t(node.type);
}

QString cardMarkdown(const Node& node, int titleLevel)
{
    if (!hasOwnData(node))
        return {};
    switch (node.type) {
    case NodeType::text:
        return noteMarkdown(node.dataAs<TextData>()->html);
    case NodeType::title: {
        // A title is a heading; Markdown headings hold one line each.
        QStringList lines = titleMarkdown(node.dataAs<TitleData>()->html).split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines) {
            if (line.endsWith(u'\\'))
                line.chop(1);
            line = QString(titleLevel, u'#') + u' ' + line.trimmed();
        }
        return lines.join(u'\n');
    }
    case NodeType::todo:
        return todoMarkdown(*node.dataAs<TodoData>());
    default:
        return {};
    }
}

QByteArray jsonCanvas(const State& state, const ExportPlan& plan, const ExportPlan::BoardFiles& board)
{
    return CanvasWriter(state, plan).write(state.nodesByBoard.value(board.boardId));
}

} // namespace pinora
