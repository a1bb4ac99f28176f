#pragma once

#include "canvas/card_view.h"
#include "cards/shell/card_shell.h"
#include "cards/todo/todo_list.h"

#include <QPointer>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

class QGraphicsProxyWidget;
class QTextEdit;

namespace pinora {

class ResizeHandles;
class TodoControl;
class TodoItemDrag;
class TodoItemEditor;

// A to-do card: a checklist of items, each with a check box, its text, and on hover a drag
// handle (and a delete button once done), over an add button.
//
// The card keeps a working copy of its items; typing changes only that copy, which is written
// to the store (one undo step) on a toggle, Enter, a removal, the add button, a drop, the field
// losing the focus or the card going away. Only the item being edited has a live text field;
// every other row is painted from its text layout, so a board of many checklists stays light.
class TodoView : public CardView {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 260;
    static constexpr double kMinWidth = 140;
    static constexpr double kPad = 10;
    static constexpr double kRowPad = 4;
    static constexpr double kGap = 10;
    static constexpr double kBox = 18;
    static constexpr double kBoxTop = 3;
    static constexpr double kIcon = 14;
    static constexpr double kTextSize = 15;
    static constexpr double kLineHeight = 24;
    static constexpr double kAddHeight = 28;
    static constexpr double kDraggedOpacity = 0.3;

    enum class Caret { start, end };

    TodoView(const CardViewContext& context, const NodePtr& node);
    ~TodoView() override;

    QSizeF cardSize() const override { return m_size; }
    bool wantsPointerAt(const QPointF& local) const override;
    void clicked(Qt::KeyboardModifiers modifiers) override;
    void clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers) override;
    void editRequested() override;
    void focusInsideChanged(bool inside) override { m_shell.setFocusInside(inside); }
    QList<QObject*> accessibleParts() const override;

    // The items as shown: the stored ones plus what was typed since the last commit.
    const todo::Items& items() const { return m_items; }
    todo::Items storedItems() const;
    std::optional<QString> editedItem() const { return m_edited; }
    // The live field of the item being edited.
    QTextEdit* editor() const;
    ResizeHandles* handles() const { return m_handles; }
    TodoItemDrag& itemDrag() const { return *m_drag; }
    const CardShell& shell() const { return m_shell; }

    // Geometry, in card coordinates.
    int rowCount() const { return int(m_rows.size()); }
    QRectF rowRect(int row) const;
    QRectF checkBoxRect(int row) const;
    QRectF textRect(int row) const;
    // Only done items have one.
    std::optional<QRectF> deleteRect(int row) const;
    QRectF handleRect(int row) const;
    QRectF addButtonRect() const;
    int rowAt(const QPointF& local) const;
    int hoveredRow() const { return m_hoverRow; }

    // What the controls do.
    void editItem(const QString& id, Caret caret);
    void toggleDone(int row);
    void deleteItem(int row);
    void pressAddButton();
    // Writes the working list to the store when it differs from the stored one.
    void commit();
    // Sets the working list and commits it.
    void commitItems(todo::Items items);

    // The row as drawn, for a drag ghost: painter at the row's top-left corner, card scale.
    void paintRow(QPainter& painter, int row, const QPointF& origin, bool ghost) const;

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 2; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    friend class TodoItemEditor;
    enum class Part { none, check, text, remove, handle, add };

    struct Row {
        QString id;
        std::unique_ptr<QTextLayout> layout;
        QString laidText;
        double laidWidth = -1;
        bool laidDone = false;
        double top = 0;
        double height = 0;
    };

    void relayout();
    double textWidth(const TodoItem& item) const;
    void layoutText(Row& row, const TodoItem& item);
    Part partAt(const QPointF& local, int* row) const;
    void setHover(int row, Part part);
    void ensureHandles();
    void placeEditor();
    void focusEditor();
    void closeEditor();
    // From the live field.
    void editorTextChanged(const QString& text);
    bool editorKey(QKeyEvent* event);
    void editorFocusLost(const QString& itemId, Qt::FocusReason reason);

    CardShell m_shell;
    todo::Items m_items;
    std::vector<Row> m_rows;
    QSizeF m_size;
    bool m_hover = false;
    int m_hoverRow = -1;
    Part m_hoverPart = Part::none;

    std::optional<QString> m_edited;
    Caret m_caret = Caret::end;
    QGraphicsProxyWidget* m_proxy = nullptr;
    QPointer<TodoItemEditor> m_editor;

    int m_pressRow = -1;
    Part m_pressPart = Part::none;
    QPointF m_pressPos;
    ResizeHandles* m_handles = nullptr;
    std::unique_ptr<TodoItemDrag> m_drag;
    mutable std::vector<QPointer<TodoControl>> m_controls;
};

} // namespace pinora
