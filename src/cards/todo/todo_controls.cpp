#include "cards/todo/todo_controls.h"

#include "canvas/canvas_view.h"
#include "cards/todo/todo_item_drag.h"
#include "cards/todo/todo_view.h"

#include <QAccessibleObject>
#include <QWindow>

namespace pinora {

TodoControl::TodoControl(TodoView* card, Kind kind, const QString& itemId)
    : QObject(card), m_kind(kind), m_itemId(itemId)
{
}

TodoView* TodoControl::card() const
{
    return static_cast<TodoView*>(parent());
}

int TodoControl::row() const
{
    return card() ? todo::indexOf(card()->items(), m_itemId) : -1;
}

namespace {

class TodoControlAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit TodoControlAccessible(TodoControl* control) : QAccessibleObject(control) {}

    TodoControl* control() const { return static_cast<TodoControl*>(object()); }
    TodoView* card() const { return control() ? control()->card() : nullptr; }
    const TodoItem* item() const
    {
        const int row = control() ? control()->row() : -1;
        return row >= 0 ? &card()->items()[size_t(row)] : nullptr;
    }

    QWindow* window() const override
    {
        const CanvasView* canvas = card() ? card()->context().canvas : nullptr;
        return canvas && canvas->window() ? canvas->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return card() ? QAccessible::queryAccessibleInterface(card()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::Role role() const override
    {
        switch (control()->kind()) {
        case TodoControl::Kind::check:
            return QAccessible::CheckBox;
        case TodoControl::Kind::text:
            return QAccessible::EditableText;
        case TodoControl::Kind::remove:
        case TodoControl::Kind::handle:
        case TodoControl::Kind::add:
            return QAccessible::Button;
        }
        return QAccessible::NoRole;
    }
    QString text(QAccessible::Text t) const override
    {
        const TodoItem* i = item();
        if (t == QAccessible::Value && control()->kind() == TodoControl::Kind::text)
            return i ? i->text : QString();
        if (t == QAccessible::Description && control()->kind() == TodoControl::Kind::handle)
            return QStringLiteral("Drag to reorder, or out to make a new checklist");
        if (t != QAccessible::Name)
            return {};
        switch (control()->kind()) {
        case TodoControl::Kind::check:
            return i && i->done ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done");
        case TodoControl::Kind::text:
            return QStringLiteral("To-do");
        case TodoControl::Kind::remove:
            return QStringLiteral("Delete done item");
        case TodoControl::Kind::handle:
            return QStringLiteral("Drag item");
        case TodoControl::Kind::add:
            return QStringLiteral("To-do");
        }
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!card() || (control()->kind() != TodoControl::Kind::add && !item())) {
            s.invalid = true;
            return s;
        }
        if (control()->kind() == TodoControl::Kind::check) {
            s.checkable = true;
            s.checked = item()->done;
        }
        if (control()->kind() == TodoControl::Kind::text) {
            s.editable = true;
            s.focusable = true;
            s.focused = card()->editedItem() == control()->itemId();
            s.multiLine = true;
        }
        return s;
    }
    QRect rect() const override
    {
        const CanvasView* canvas = card() ? card()->context().canvas : nullptr;
        const int row = control() ? control()->row() : -1;
        if (!canvas || (row < 0 && control()->kind() != TodoControl::Kind::add))
            return {};
        QRectF local;
        switch (control()->kind()) {
        case TodoControl::Kind::check:
            local = card()->checkBoxRect(row);
            break;
        case TodoControl::Kind::text:
            local = card()->textRect(row);
            break;
        case TodoControl::Kind::remove:
            local = card()->deleteRect(row).value_or(QRectF());
            break;
        case TodoControl::Kind::handle:
            local = card()->handleRect(row);
            break;
        case TodoControl::Kind::add:
            local = card()->addButtonRect();
            break;
        }
        const QRect onView = canvas->viewportTransform().mapRect(card()->mapRectToScene(local)).toRect();
        return QRect(canvas->viewport()->mapToGlobal(onView.topLeft()), onView.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QStringList actionNames() const override
    {
        switch (control()->kind()) {
        case TodoControl::Kind::check:
            return {toggleAction(), pressAction()};
        case TodoControl::Kind::text:
            return {setFocusAction()};
        case TodoControl::Kind::remove:
        case TodoControl::Kind::add:
            return {pressAction()};
        case TodoControl::Kind::handle:
            return {};
        }
        return {};
    }
    void doAction(const QString& name) override
    {
        if (!card() || !actionNames().contains(name))
            return;
        const int row = control()->row();
        switch (control()->kind()) {
        case TodoControl::Kind::check:
            card()->toggleDone(row);
            break;
        case TodoControl::Kind::text:
            card()->editItem(control()->itemId(), TodoView::Caret::end);
            break;
        case TodoControl::Kind::remove:
            card()->deleteItem(row);
            break;
        case TodoControl::Kind::add:
            card()->pressAddButton();
            break;
        case TodoControl::Kind::handle:
            break;
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* todoFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::TodoControl"))
        if (auto* control = qobject_cast<TodoControl*>(object))
            return new TodoControlAccessible(control);
    return nullptr;
}

} // namespace

void installTodoAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(todoFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace pinora
