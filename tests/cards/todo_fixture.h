#pragma once

#include "column_fixture.h"

#include "cards/todo/todo_item_drag.h"
#include "cards/todo/todo_view.h"

#include <QTextEdit>

namespace pinora::test {

// The column fixture with checklists: cards made from lists of texts, their views, and the
// points of their rows' controls on the canvas.
struct TodoFixture : ColumnFixture {
    struct Line {
        QString text;
        bool done = false;
    };

    static std::vector<TodoItem> itemsOf(std::initializer_list<Line> lines)
    {
        std::vector<TodoItem> items;
        for (const Line& l : lines) {
            TodoItem item = newTodoItem(l.text);
            item.done = l.done;
            items.push_back(item);
        }
        return items;
    }

    // A checklist with its top-left corner at p; nothing selected, no history.
    QString addTodo(Point p, std::initializer_list<Line> lines)
    {
        AddNodeOptions o;
        DataPatch d;
        d.items = itemsOf(lines);
        o.data = d;
        const QString id = add(NodeType::todo, p, o);
        store.clearHistory();
        return id;
    }
    TodoView* todo(const QString& id) const { return dynamic_cast<TodoView*>(canvas->cardView(id)); }
    std::vector<TodoItem> stored(const QString& id, const QString& boardId = {}) const
    {
        const NodePtr n = nodeIn(store.state(), boardId.isEmpty() ? home : boardId, id);
        return n ? n->dataAs<TodoData>()->items : std::vector<TodoItem>{};
    }
    static QStringList textsOf(const std::vector<TodoItem>& items)
    {
        QStringList out;
        for (const TodoItem& i : items)
            out << i.text;
        return out;
    }
    QStringList storedTexts(const QString& id) const { return textsOf(stored(id)); }

    // The view point of a local point of a card.
    QPoint point(const TodoView* view, QPointF local) const { return at(view->mapToScene(local)); }
    QPoint checkPoint(const TodoView* v, int row) const { return point(v, v->checkBoxRect(row).center()); }
    QPoint textPoint(const TodoView* v, int row) const { return point(v, v->textRect(row).center()); }
    QPoint handlePoint(const TodoView* v, int row) const { return point(v, v->handleRect(row).center()); }
    QPoint addPoint(const TodoView* v) const { return point(v, v->addButtonRect().center()); }

    void click(QPoint p) const
    {
        hover(p);
        QTest::mouseClick(surface(), Qt::LeftButton, {}, p);
    }
    // The pointer over a point with no button held, as before a real press.
    void hover(QPoint p) const
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), surface()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::NoButton, {});
        QApplication::sendEvent(surface(), &move);
    }
    // Until the item's field has the keyboard focus.
    QTextEdit* editing(TodoView* v, int row) const
    {
        const QString id = v->items().at(size_t(row)).id;
        waitUntil([&] { return v->editedItem() == id && v->editor() && v->editor()->hasFocus(); }, 2000);
        return v->editor();
    }
};

} // namespace pinora::test
