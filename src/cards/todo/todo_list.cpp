#include "cards/todo/todo_list.h"

#include "document/node_factory.h"

#include <algorithm>

namespace pinora::todo {

int indexOf(const Items& items, const QString& id)
{
    const auto it = std::find_if(items.begin(), items.end(), [&](const TodoItem& i) { return i.id == id; });
    return it == items.end() ? -1 : int(it - items.begin());
}

std::optional<int> reorderIndex(int from, int rowsAbove)
{
    // Counting the dragged row itself when it lies above the pointer would overshoot by one.
    const int to = rowsAbove > from ? rowsAbove - 1 : rowsAbove;
    if (to == from)
        return std::nullopt;
    return to;
}

Items moved(Items items, int from, int to)
{
    if (from < 0 || from >= int(items.size()) || to < 0 || to >= int(items.size()) || from == to)
        return items;
    TodoItem item = std::move(items[size_t(from)]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
    return items;
}

Items without(Items items, int index)
{
    if (index < 0 || index >= int(items.size()))
        return items;
    items.erase(items.begin() + index);
    if (items.empty())
        items.push_back(newTodoItem());
    return items;
}

} // namespace pinora::todo
