#include "cards/todo/todo_controls.h"

#include "canvas/canvas_view.h"
#include "cards/shell/card_part_accessible.h"
#include "cards/todo/todo_item_drag.h"
#include "cards/todo/todo_view.h"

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

class TodoControlAccessible : public CardPartAccessible, public QAccessibleActionInterface {
public:
    explicit TodoControlAccessible(TodoControl* control) : CardPartAccessible(control) {}

    TodoControl* control() const { return static_cast<TodoControl*>(object()); }
    TodoView* card() const { return control() ? control()->card() : nullptr; }
    const TodoItem* item() const
    {
        const int row = control() ? control()->row() : -1;
        return row >= 0 ? &card()->items()[size_t(row)] : nullptr;
    }

    CardView* partCard() const override { return card(); }
    QRectF partRect() const override
    {
        const int row = control() ? control()->row() : -1;
        if (!card() || (row < 0 && control()->kind() != TodoControl::Kind::add))
            return {};
        switch (control()->kind()) {
        case TodoControl::Kind::check:
            return card()->checkBoxRect(row);
        case TodoControl::Kind::text:
            return card()->textRect(row);
        case TodoControl::Kind::remove:
            return card()->deleteRect(row).value_or(QRectF());
        case TodoControl::Kind::handle:
            return card()->handleRect(row);
        case TodoControl::Kind::add:
            return card()->addButtonRect();
        }
        return {};
    }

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
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return CardPartAccessible::interface_cast(type);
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
