#include "cards/todo/todo_view.h"

#include "canvas/canvas_view.h"
#include "canvas/focus_when_shown.h"
#include "canvas/icons.h"
#include "canvas/theme.h"
#include "cards/shell/resize_handles.h"
#include "cards/todo/todo_controls.h"
#include "cards/todo/todo_item_drag.h"
#include "document/board_store.h"
#include "document/node_factory.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

constexpr double kCheckRadius = 5;
constexpr double kRowRadius = 6;
constexpr double kAddTextSize = 13;
constexpr double kAddLineHeight = 20;
constexpr double kPlusSize = 13;

QFont itemFont(bool done)
{
    QFont f = theme::uiFont(TodoView::kTextSize);
    f.setStrikeOut(done);
    return f;
}

QString placeholder()
{
    return QStringLiteral("To-do");
}

} // namespace

// The live field of the item being edited: plain text, growing with its content, its keys
// handed to the card first.
class TodoItemEditor : public QTextEdit {
public:
    TodoItemEditor(TodoView& card, const QString& itemId, const TodoItem& item)
        : m_card(card), m_itemId(itemId)
    {
        setAccessibleName(QStringLiteral("To-do"));
        setAcceptRichText(false);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTabChangesFocus(true);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet(QStringLiteral("QTextEdit{background:transparent;border:none;padding:0;}"));
        document()->setDocumentMargin(0);
        setFont(itemFont(item.done));
        QPalette pal = palette();
        pal.setColor(QPalette::Text, item.done ? theme::inkFaint : theme::ink);
        pal.setColor(QPalette::PlaceholderText, theme::inkFaint);
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
        setPlaceholderText(placeholder());
        setPlainText(item.text);
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextBlockFormat block;
        block.setLineHeight(TodoView::kLineHeight, QTextBlockFormat::FixedHeight);
        all.mergeBlockFormat(block);
        document()->clearUndoRedoStacks();
        connect(this, &QTextEdit::textChanged, this, [this] { m_card.editorTextChanged(toPlainText()); });
    }

    const QString& itemId() const { return m_itemId; }
    // How much lower than a painted row the field draws its first line's baseline: the field
    // puts the fixed line height's extra room differently, so it is moved up by as much.
    double baselineShift() const
    {
        const QTextBlock first = document()->firstBlock();
        const QRectF block = document()->documentLayout()->blockBoundingRect(first);
        const QTextLayout* layout = first.layout();
        if (!layout || layout->lineCount() == 0)
            return 0;
        const QTextLine line = layout->lineAt(0);
        const QFontMetricsF fm(font());
        const double painted = (TodoView::kLineHeight - fm.ascent() - fm.descent()) / 2 + fm.ascent();
        return block.top() + line.y() + line.ascent() - painted;
    }
    // Lines typed with Shift+Enter keep the fixed line height of the rest.
    void insertLineFeed()
    {
        QTextCursor c = textCursor();
        c.insertBlock(c.blockFormat());
        setTextCursor(c);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_card.editorKey(event))
            return;
        QTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTextEdit::focusOutEvent(event);
        const Qt::FocusReason reason = event->reason();
        QPointer<TodoItemEditor> self(this);
        // After the event: the card may close this field in answer.
        QTimer::singleShot(0, &m_card, [self, reason, card = &m_card, id = m_itemId] {
            if (self && self->hasFocus())
                return;
            card->editorFocusLost(id, reason);
        });
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Pasted lines keep the fixed line height too.
        QTextCursor c = textCursor();
        const QStringList lines = source->text().split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                c.insertBlock(c.blockFormat());
            c.insertText(lines[i]);
        }
        setTextCursor(c);
    }

private:
    TodoView& m_card;
    QString m_itemId;
};

TodoView::TodoView(const CardViewContext& context, const NodePtr& node)
    : CardView(context, node), m_shell(this, this), m_drag(std::make_unique<TodoItemDrag>(*this))
{
    installTodoAccessibility();
    m_items = storedItems();
    relayout();
    if (node->selected)
        ensureHandles();
    m_shell.setSelected(node->selected);
    m_shell.finishTransition();
}

TodoView::~TodoView()
{
    m_drag.reset();
    // The card goes (deleted, moved, another board shown): what was typed is kept. The store
    // runs it once the change that removed the card has been announced.
    if (m_items != storedItems()) {
        DataPatch patch;
        patch.items = m_items;
        context().store->updateNodeData(context().boardId, nodeId(), patch);
    }
    if (m_proxy) {
        if (m_editor)
            m_editor->disconnect();
        delete m_proxy;
    }
}

todo::Items TodoView::storedItems() const
{
    const auto* d = node()->dataAs<TodoData>();
    return d ? d->items : todo::Items{};
}

QTextEdit* TodoView::editor() const
{
    return m_editor;
}

// ---- Layout ----------------------------------------------------------------------------------

double TodoView::textWidth(const TodoItem& item) const
{
    const double width = node()->width.value_or(kDefaultWidth);
    double w = width - 2 * kPad - 2 * kRowPad - kBox - kGap - (kGap + kIcon);
    if (item.done)
        w -= kGap + kIcon;
    return std::max(1.0, w);
}

void TodoView::layoutText(Row& row, const TodoItem& item)
{
    const double width = textWidth(item);
    if (row.layout && row.laidText == item.text && row.laidWidth == width && row.laidDone == item.done)
        return;
    row.laidText = item.text;
    row.laidWidth = width;
    row.laidDone = item.done;
    QString shown = item.text.isEmpty() ? placeholder() : item.text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    row.layout = std::make_unique<QTextLayout>(shown, itemFont(item.done));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    row.layout->setTextOption(option);
    row.layout->setCacheEnabled(true);
    const double ascent = QFontMetricsF(itemFont(item.done)).ascent();
    const double descent = QFontMetricsF(itemFont(item.done)).descent();
    const double lead = (kLineHeight - ascent - descent) / 2;
    row.layout->beginLayout();
    double y = 0;
    for (QTextLine line = row.layout->createLine(); line.isValid(); line = row.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + lead));
        y += kLineHeight;
    }
    row.layout->endLayout();
}

void TodoView::relayout()
{
    std::vector<Row> rows;
    rows.reserve(m_items.size());
    double y = kPad;
    for (const TodoItem& item : m_items) {
        Row row;
        const auto same =
            std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.id == item.id; });
        if (same != m_rows.end())
            row = std::move(*same);
        row.id = item.id;
        layoutText(row, item);
        int lines = std::max(1, row.layout->lineCount());
        // A text that ends with a line feed shows one more, empty line, as the field does.
        if (item.text.endsWith(QLatin1Char('\n')))
            ++lines;
        row.top = y;
        row.height = std::max(lines * kLineHeight, kBoxTop + kBox) + 2 * kRowPad;
        y += row.height;
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    const QSizeF size(node()->width.value_or(kDefaultWidth), y + kAddHeight + kPad);
    if (size != m_size) {
        m_size = size;
        layoutChanged();
        if (m_handles)
            m_handles->follow();
    }
    placeEditor();
    update();
}

QRectF TodoView::rowRect(int row) const
{
    const Row& r = m_rows.at(size_t(row));
    return QRectF(kPad, r.top, m_size.width() - 2 * kPad, r.height);
}

QRectF TodoView::checkBoxRect(int row) const
{
    const QRectF r = rowRect(row);
    return QRectF(r.left() + kRowPad, r.top() + kRowPad + kBoxTop, kBox, kBox);
}

QRectF TodoView::textRect(int row) const
{
    const QRectF r = rowRect(row);
    const double x = r.left() + kRowPad + kBox + kGap;
    return QRectF(x, r.top() + kRowPad, textWidth(m_items.at(size_t(row))), r.height() - 2 * kRowPad);
}

QRectF TodoView::handleRect(int row) const
{
    const QRectF r = rowRect(row);
    return QRectF(r.right() - kRowPad - kIcon, r.top() + kRowPad + (kLineHeight - kIcon) / 2, kIcon, kIcon);
}

std::optional<QRectF> TodoView::deleteRect(int row) const
{
    if (!m_items.at(size_t(row)).done)
        return std::nullopt;
    return handleRect(row).translated(-kIcon - kGap, 0);
}

QRectF TodoView::addButtonRect() const
{
    return QRectF(kPad, m_size.height() - kPad - kAddHeight, m_size.width() - 2 * kPad, kAddHeight);
}

int TodoView::rowAt(const QPointF& local) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (rowRect(i).contains(local))
            return i;
    return -1;
}

TodoView::Part TodoView::partAt(const QPointF& local, int* row) const
{
    *row = rowAt(local);
    if (*row < 0)
        return addButtonRect().contains(local) ? Part::add : Part::none;
    // The small controls answer a little outside their drawn box.
    auto near = [&](const QRectF& r) { return r.adjusted(-3, -3, 3, 3).contains(local); };
    if (near(checkBoxRect(*row)))
        return Part::check;
    if (const auto del = deleteRect(*row); del && near(*del))
        return Part::remove;
    if (near(handleRect(*row)))
        return Part::handle;
    return Part::text;
}

// ---- Following the store ---------------------------------------------------------------------

void TodoView::nodeChanged(const NodePtr& previous)
{
    // While nothing is being edited the rows follow the store (an undo, a paste of style...).
    if (previous->data != node()->data && !m_edited && !m_drag->dragging())
        m_items = storedItems();
    if (previous->data != node()->data || previous->width != node()->width)
        relayout();
    if (previous->selected != node()->selected) {
        m_shell.setSelected(node()->selected);
        if (node()->selected)
            ensureHandles();
        if (m_handles)
            m_handles->follow();
    }
}

void TodoView::editRequested()
{
    if (!m_items.empty())
        editItem(m_items.front().id, Caret::end);
}

void TodoView::ensureHandles()
{
    if (m_handles)
        return;
    ResizeHandles::Options options;
    options.sides = ResizeHandles::Left | ResizeHandles::Right;
    options.minWidth = kMinWidth;
    m_handles = new ResizeHandles(this, options);
}

// ---- Commits ---------------------------------------------------------------------------------

void TodoView::commit()
{
    if (m_items == storedItems())
        return;
    DataPatch patch;
    patch.items = m_items;
    context().store->updateNodeData(context().boardId, nodeId(), patch);
}

void TodoView::commitItems(todo::Items items)
{
    m_items = std::move(items);
    relayout();
    commit();
}

void TodoView::toggleDone(int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return;
    todo::Items items = m_items;
    items[size_t(row)].done = !items[size_t(row)].done;
    commitItems(std::move(items));
    if (m_editor && m_edited == m_items[size_t(row)].id) {
        m_editor->setFont(itemFont(m_items[size_t(row)].done));
        QPalette pal = m_editor->palette();
        pal.setColor(QPalette::Text, m_items[size_t(row)].done ? theme::inkFaint : theme::ink);
        m_editor->setPalette(pal);
    }
}

void TodoView::deleteItem(int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return;
    const QString id = m_items[size_t(row)].id;
    if (m_edited == id)
        closeEditor();
    commitItems(todo::without(m_items, row));
}

void TodoView::pressAddButton()
{
    if (!m_items.empty() && m_items.back().text.isEmpty()) {
        editItem(m_items.back().id, Caret::end);
        return;
    }
    todo::Items items = m_items;
    items.push_back(newTodoItem());
    const QString id = items.back().id;
    commitItems(std::move(items));
    editItem(id, Caret::start);
}

// ---- Editing -----------------------------------------------------------------------------------

void TodoView::editItem(const QString& id, Caret caret)
{
    const int row = todo::indexOf(m_items, id);
    if (row < 0)
        return;
    if (m_edited == id && m_editor) {
        m_caret = caret;
        focusEditor();
        return;
    }
    closeEditor();
    m_edited = id;
    m_caret = caret;
    auto* editor = new TodoItemEditor(*this, id, m_items[size_t(row)]);
    m_editor = editor;
    m_proxy = new QGraphicsProxyWidget(this);
    m_proxy->setWidget(editor);
    m_proxy->setZValue(4);
    placeEditor();
    m_shell.setFocusInside(true);
    update();
    focusEditor();
}

void TodoView::closeEditor()
{
    if (!m_proxy)
        return;
    QGraphicsProxyWidget* proxy = std::exchange(m_proxy, nullptr);
    if (m_editor)
        m_editor->disconnect(this);
    m_editor = nullptr;
    proxy->hide();
    proxy->deleteLater();
}

void TodoView::placeEditor()
{
    if (!m_proxy || !m_edited)
        return;
    const int row = todo::indexOf(m_items, *m_edited);
    if (row < 0) {
        closeEditor();
        m_edited.reset();
        return;
    }
    const QRectF r = textRect(row);
    // The field is exactly as large as the text it holds; it grows with the row.
    if (m_editor)
        m_editor->setFixedSize(QSize(int(std::ceil(r.width())), int(std::ceil(r.height()))));
    // The proxy learns of the widget's new limits only later; it is told at once.
    m_proxy->setMinimumSize(r.size());
    m_proxy->setMaximumSize(r.size());
    m_proxy->setGeometry(r.translated(0, m_editor ? -m_editor->baselineShift() : 0));
}

void TodoView::focusEditor()
{
    QPointer<TodoItemEditor> editor = m_editor;
    focusWhenShown(
        this,
        [this, editor]() -> QWidget* {
            return editor && editor == m_editor && m_proxy ? editor.data() : nullptr;
        },
        [this](QWidget*) {
            QTextCursor c = m_editor->textCursor();
            c.movePosition(m_caret == Caret::start ? QTextCursor::Start : QTextCursor::End);
            m_editor->setTextCursor(c);
        });
}

void TodoView::editorTextChanged(const QString& text)
{
    if (!m_edited)
        return;
    const int row = todo::indexOf(m_items, *m_edited);
    if (row < 0 || m_items[size_t(row)].text == text)
        return;
    m_items[size_t(row)].text = text;
    relayout();
}

bool TodoView::editorKey(QKeyEvent* event)
{
    if (!m_edited || !m_editor)
        return false;
    const int row = todo::indexOf(m_items, *m_edited);
    if (row < 0)
        return false;
    const QTextCursor cursor = m_editor->textCursor();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return false;
        if (event->modifiers() & Qt::ShiftModifier) {
            static_cast<TodoItemEditor*>(m_editor.data())->insertLineFeed();
        } else {
            // A new empty item right after this one; the text here stays whole.
            todo::Items items = m_items;
            items.insert(items.begin() + row + 1, newTodoItem());
            const QString id = items[size_t(row) + 1].id;
            commitItems(std::move(items));
            editItem(id, Caret::start);
        }
        event->accept();
        return true;
    case Qt::Key_Backspace:
        if (!plain || !m_items[size_t(row)].text.isEmpty() || m_items.size() <= 1)
            return false;
        {
            const QString next = m_items[size_t(row == 0 ? 1 : row - 1)].id;
            closeEditor();
            m_edited.reset();
            commitItems(todo::without(m_items, row));
            editItem(next, Caret::end);
        }
        event->accept();
        return true;
    case Qt::Key_Up:
        if (event->modifiers() != Qt::NoModifier || cursor.hasSelection() || cursor.position() != 0)
            return false;
        if (row > 0)
            editItem(m_items[size_t(row - 1)].id, Caret::end);
        event->accept();
        return true;
    case Qt::Key_Down: {
        QTextCursor end(m_editor->document());
        end.movePosition(QTextCursor::End);
        if (event->modifiers() != Qt::NoModifier || cursor.hasSelection() ||
            cursor.position() != end.position())
            return false;
        if (row + 1 < int(m_items.size()))
            editItem(m_items[size_t(row + 1)].id, Caret::start);
        event->accept();
        return true;
    }
    case Qt::Key_Escape:
        // The card takes the keyboard back; losing the focus commits.
        event->accept();
        setFocus(Qt::OtherFocusReason);
        if (m_editor && m_editor->hasFocus())
            m_editor->clearFocus();
        return true;
    default:
        return false;
    }
}

void TodoView::editorFocusLost(const QString& itemId, Qt::FocusReason reason)
{
    commit();
    // Switching windows or opening a menu keeps the field; the text is safe all the same.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (m_edited != itemId)
        return;
    closeEditor();
    m_edited.reset();
    m_shell.setFocusInside(hasFocus());
    // Nothing is edited any more: the rows follow the store again.
    m_items = storedItems();
    relayout();
}

// ---- Pointer -----------------------------------------------------------------------------------

bool TodoView::wantsPointerAt(const QPointF& local) const
{
    if (context().canvas && context().canvas->drawingMode())
        return false;
    int row = -1;
    const Part part = partAt(local, &row);
    return part == Part::check || part == Part::remove || part == Part::handle || part == Part::add;
}

void TodoView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressPos = event->pos();
    m_pressPart = Part::none;
    if (event->button() != Qt::LeftButton || m_drag->dragging() ||
        (context().canvas && context().canvas->drawingMode())) {
        event->ignore();
        return;
    }
    int row = -1;
    const Part part = partAt(event->pos(), &row);
    if (part == Part::text || part == Part::none) {
        // The card's own press: selection and card drags (or a column's item drag) take it; a
        // click that follows edits the row.
        event->ignore();
        return;
    }
    m_pressPart = part;
    m_pressRow = row;
    if (part == Part::handle)
        m_drag->press(m_items[size_t(row)].id, event->screenPos());
    event->accept();
}

void TodoView::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_pressPart == Part::handle)
        m_drag->move(event->screenPos());
}

void TodoView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const Part pressed = std::exchange(m_pressPart, Part::none);
    const int pressedRow = std::exchange(m_pressRow, -1);
    if (event->button() != Qt::LeftButton)
        return;
    if (pressed == Part::handle) {
        m_drag->release(event->screenPos());
        return;
    }
    int row = -1;
    const Part part = partAt(event->pos(), &row);
    if (part != pressed || row != pressedRow)
        return;
    switch (part) {
    case Part::check:
        toggleDone(row);
        break;
    case Part::remove:
        deleteItem(row);
        break;
    case Part::add:
        pressAddButton();
        break;
    default:
        break;
    }
}

bool TodoView::sceneEvent(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse && m_pressPart == Part::handle) {
        m_pressPart = Part::none;
        m_drag->cancel();
    }
    return CardView::sceneEvent(event);
}

void TodoView::clicked(Qt::KeyboardModifiers modifiers)
{
    // Inside a column the column turns the click into this call; the press came through here.
    clickedAt(m_pressPos, modifiers);
}

void TodoView::clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier))
        return;
    const int row = rowAt(local);
    if (row < 0 || m_edited == m_items[size_t(row)].id)
        return;
    editItem(m_items[size_t(row)].id, Caret::end);
}

void TodoView::setHover(int row, Part part)
{
    if (row == m_hoverRow && part == m_hoverPart)
        return;
    m_hoverRow = row;
    m_hoverPart = part;
    switch (part) {
    case Part::handle:
        setCursor(Qt::OpenHandCursor);
        break;
    case Part::text:
        setCursor(Qt::IBeamCursor);
        break;
    case Part::check:
    case Part::remove:
    case Part::add:
        setCursor(Qt::PointingHandCursor);
        break;
    case Part::none:
        setCursor(Qt::ArrowCursor);
        break;
    }
    setToolTip(part == Part::handle   ? QStringLiteral("Drag to reorder, or out to make a new checklist")
               : part == Part::remove ? QStringLiteral("Delete")
                                      : QString());
    update();
}

void TodoView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = true;
    m_shell.setHover(true);
    int row = -1;
    const Part part = partAt(event->pos(), &row);
    setHover(row, part);
    CardView::hoverEnterEvent(event);
}

void TodoView::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    int row = -1;
    const Part part = partAt(event->pos(), &row);
    setHover(row, part);
    CardView::hoverMoveEvent(event);
}

void TodoView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = false;
    m_shell.setHover(false);
    setHover(-1, Part::none);
    CardView::hoverLeaveEvent(event);
}

// ---- Accessibility -------------------------------------------------------------------------------

QList<QObject*> TodoView::accessibleParts() const
{
    // Controls are remade when the rows changed since they were last asked for.
    std::vector<std::pair<TodoControl::Kind, QString>> wanted;
    for (const TodoItem& item : m_items) {
        wanted.emplace_back(TodoControl::Kind::check, item.id);
        wanted.emplace_back(TodoControl::Kind::text, item.id);
        if (item.done)
            wanted.emplace_back(TodoControl::Kind::remove, item.id);
        wanted.emplace_back(TodoControl::Kind::handle, item.id);
    }
    wanted.emplace_back(TodoControl::Kind::add, QString());
    bool same = wanted.size() == m_controls.size();
    for (size_t i = 0; same && i < wanted.size(); ++i)
        same = m_controls[i] && m_controls[i]->kind() == wanted[i].first &&
               m_controls[i]->itemId() == wanted[i].second;
    if (!same) {
        for (const auto& c : m_controls)
            delete c.data();
        m_controls.clear();
        auto* self = const_cast<TodoView*>(this);
        for (const auto& [kind, id] : wanted)
            m_controls.emplace_back(new TodoControl(self, kind, id));
    }
    QList<QObject*> out;
    for (const auto& c : m_controls)
        out << c.data();
    return out;
}

// ---- Painting ------------------------------------------------------------------------------------

void TodoView::paintRow(QPainter& p, int row, const QPointF& origin, bool ghost) const
{
    const Row& r = m_rows.at(size_t(row));
    const TodoItem& item = m_items.at(size_t(row));
    const QPointF shift = origin - rowRect(row).topLeft();
    p.save();
    p.translate(shift);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = !ghost && row == m_hoverRow;

    // Check box.
    const QRectF box = checkBoxRect(row);
    const bool boxHover = hovered && m_hoverPart == Part::check;
    if (item.done) {
        p.setPen(QPen(theme::accent, 1));
        p.setBrush(theme::accent);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCheckRadius, kCheckRadius);
        // A 12 px check mark on a 24-unit grid.
        QPainterPath mark;
        const QRectF m(box.center() - QPointF(6, 6), QSizeF(12, 12));
        mark.moveTo(m.left() + m.width() * 20 / 24, m.top() + m.height() * 6 / 24);
        mark.lineTo(m.left() + m.width() * 9 / 24, m.top() + m.height() * 17 / 24);
        mark.lineTo(m.left() + m.width() * 4 / 24, m.top() + m.height() * 12 / 24);
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
    } else {
        p.setPen(QPen(boxHover ? theme::accent : theme::lineStrong, 1));
        p.setBrush(theme::card);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCheckRadius, kCheckRadius);
    }

    // Text, unless its live field shows it.
    if (ghost || m_edited != item.id) {
        p.setPen(item.done || item.text.isEmpty() ? theme::inkFaint : theme::ink);
        r.layout->draw(&p, textRect(row).topLeft());
    }

    // Hover controls.
    if (hovered || ghost) {
        if (const auto del = deleteRect(row))
            paintIcon(p, Icon::Close, *del,
                      hovered && m_hoverPart == Part::remove ? theme::danger : theme::inkFaint);
        const QRectF grip = handleRect(row);
        p.setPen(Qt::NoPen);
        p.setBrush(hovered && m_hoverPart == Part::handle ? theme::inkMuted : theme::inkFaint);
        for (int col = 0; col < 2; ++col)
            for (int line = 0; line < 3; ++line)
                p.drawEllipse(QPointF(grip.left() + 5 + col * 4, grip.top() + 3 + line * 4), 1.2, 1.2);
    }
    p.restore();
}

void TodoView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QRectF box(QPointF(0, 0), m_size);
    m_shell.paint(p, box, theme::card);
    const QString dragged = m_drag->dragging() ? m_drag->itemId() : QString();
    for (int i = 0; i < rowCount(); ++i) {
        const bool fade = !dragged.isEmpty() && m_items[size_t(i)].id == dragged;
        if (fade)
            p.setOpacity(kDraggedOpacity);
        paintRow(p, i, rowRect(i).topLeft(), false);
        if (fade)
            p.setOpacity(1);
    }

    // The add button: a plus in an 18 px box and the label, faint until the card is hovered.
    const QRectF add = addButtonRect();
    const bool addHover = m_hoverPart == Part::add;
    p.save();
    p.setOpacity(m_hover ? 1 : 0.5);
    const QColor ink = addHover ? theme::inkMuted : theme::inkFaint;
    const QRectF plusBox(add.left() + kRowPad, add.center().y() - kBox / 2, kBox, kBox);
    paintIcon(p, Icon::Plus,
              QRectF(plusBox.center() - QPointF(kPlusSize / 2, kPlusSize / 2), QSizeF(kPlusSize, kPlusSize)),
              ink);
    p.setPen(ink);
    p.setFont(theme::uiFont(kAddTextSize));
    p.drawText(
        QRectF(plusBox.right() + kGap, add.center().y() - kAddLineHeight / 2, add.width(), kAddLineHeight),
        Qt::AlignLeft | Qt::AlignVCenter, placeholder());
    p.restore();
}

} // namespace pinora
