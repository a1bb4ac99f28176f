#include "cards/menu/bundle_text.h"

#include "richtext/stored_html.h"

#include <QStringList>

namespace pinora {

namespace {

QString boardName(const Bundle& bundle, const QString& boardId)
{
    const BoardPtr* board = bundle.boards.find(boardId);
    return board && *board ? (*board)->name : QString();
}

void appendLines(const Bundle& bundle, const auto& nodes, QStringList& out, int depth)
{
    // A column that holds itself (a damaged tree) ends at a fixed depth.
    if (depth > 64)
        return;
    for (const NodePtr& node : nodes) {
        if (!node || !node->data)
            continue;
        const NodeData& data = *node->data;
        if (const auto* text = std::get_if<TextData>(&data)) {
            if (const QString plain = noteHtmlToPlainText(text->html); !plain.isEmpty())
                out << plain.split(QLatin1Char('\n'));
        } else if (const auto* title = std::get_if<TitleData>(&data)) {
            if (const QString plain = noteHtmlToPlainText(title->html); !plain.isEmpty())
                out << plain.split(QLatin1Char('\n'));
        } else if (const auto* url = std::get_if<UrlData>(&data)) {
            if (!url->url.isEmpty())
                out << url->url;
        } else if (const auto* board = std::get_if<BoardData>(&data)) {
            if (const QString name = boardName(bundle, board->boardId); !name.isNull())
                out << name;
        } else if (const auto* todo = std::get_if<TodoData>(&data)) {
            for (const TodoItem& item : todo->items)
                if (!item.text.trimmed().isEmpty())
                    out << (item.done ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item.text;
        } else if (const auto* column = std::get_if<ColumnData>(&data)) {
            if (const QString name = boardName(bundle, column->boardId); !name.isNull())
                out << name;
            QStringList inner;
            if (const NodeList* list = bundle.nodesByBoard.find(column->boardId))
                appendLines(bundle, *list, inner, depth + 1);
            for (const QString& line : std::as_const(inner))
                out << QStringLiteral("  ") + line;
        } else if (const auto* file = std::get_if<FileData>(&data)) {
            if (!file->name.isEmpty())
                out << file->name;
        }
    }
}

} // namespace

QString bundlePlainText(const Bundle& bundle)
{
    QStringList lines;
    appendLines(bundle, bundle.nodes, lines, 0);
    return lines.join(QLatin1Char('\n'));
}

} // namespace pinora
