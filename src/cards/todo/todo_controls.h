#pragma once

#include <QObject>
#include <QString>

namespace pinora {

class TodoView;

// One control of a checklist row as assistive technology sees it: the check box, the item's
// text, its delete button or drag handle, or the card's add button. The rows are painted, so
// these stand in for them; they are made only when a client asks for the card's children.
class TodoControl : public QObject {
    Q_OBJECT
public:
    enum class Kind { check, text, remove, handle, add };

    TodoControl(TodoView* card, Kind kind, const QString& itemId);

    TodoView* card() const;
    Kind kind() const { return m_kind; }
    const QString& itemId() const { return m_itemId; }
    // The row of the item, or -1 when it has gone.
    int row() const;

private:
    Kind m_kind;
    QString m_itemId;
};

// Lets Qt's accessibility find the interface of a TodoControl.
void installTodoAccessibility();

} // namespace pinora
