#include "cards/note/rich_text_editing.h"

#include "canvas/canvas_view.h"
#include "canvas/card_view.h"
#include "canvas/focus_when_shown.h"
#include "cards/note/editor_registry.h"
#include "cards/note/rich_text_editor.h"
#include "document/board_store.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>

#include <cmath>

namespace pinora {

RichTextEditing::RichTextEditing(CardView& card) : m_card(card) {}

RichTextEditing::~RichTextEditing()
{
    if (!m_editor)
        return;
    // The card went while being edited: what was typed still reaches the store. The proxy goes
    // with the card's items.
    EditorRegistry::instance().remove(m_card.nodeId(), m_editor);
    qApp->removeEventFilter(this);
    const QString pending = pendingHtml();
    if (pending == m_committed)
        return;
    // The store runs it once the change that removed the card has been announced.
    DataPatch patch;
    patch.html = pending;
    m_card.context().store->updateNodeData(m_card.context().boardId, m_card.nodeId(), patch);
}

void RichTextEditing::start(const QString& html, const RichTextStyle& style, const QPointF& topLeft,
                            double width, const QTransform& transform, std::optional<QPointF> caretAt)
{
    if (m_editor)
        return;
    auto* editor = new RichTextEditor(style);
    editor->setAccessibleName(style.schema == RichTextSchema::Note ? QStringLiteral("Note text")
                                                                   : QStringLiteral("Title text"));
    editor->load(html);
    m_committed = html;
    m_changed = false;
    m_editor = editor;
    m_proxy = new QGraphicsProxyWidget(&m_card);
    m_proxy->setZValue(6);
    m_proxy->setWidget(editor);
    place(topLeft, width, transform);
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this] { m_changed = true; });
    connect(editor, &RichTextEditor::contentHeightChanged, this, &RichTextEditing::contentHeightChanged);
    connect(editor, &RichTextEditor::formatsChanged, this, &RichTextEditing::formatsChanged);
    connect(editor, &RichTextEditor::focusLost, this, &RichTextEditing::focusLost);
    // Escape lets the focus go; the card takes it back.
    connect(editor, &RichTextEditor::escapePressed, this, [this] {
        if (m_proxy)
            m_proxy->clearFocus();
    });
    EditorRegistry::instance().add(m_card.nodeId(), editor);
    qApp->installEventFilter(this);
    Q_EMIT started();
    focusEditor(caretAt);
}

void RichTextEditing::place(const QPointF& topLeft, double width, const QTransform& transform)
{
    if (!m_proxy)
        return;
    m_editor->setFixedWidth(std::max(1, int(std::floor(width))));
    m_proxy->setTransform(transform);
    m_proxy->setPos(topLeft);
    m_proxy->resize(m_editor->size());
}

void RichTextEditing::setStyle(const RichTextStyle& style)
{
    if (m_editor && !(style == m_editor->textStyle()))
        m_editor->setTextStyle(style);
}

double RichTextEditing::contentHeight() const
{
    return m_editor ? m_editor->contentHeight() : 0;
}

QString RichTextEditing::pendingHtml() const
{
    if (!m_editor)
        return m_committed;
    return m_changed ? m_editor->storedHtml() : m_committed;
}

bool RichTextEditing::opensOnClick(Qt::KeyboardModifiers modifiers)
{
    return !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier));
}

void RichTextEditing::focusEditor(std::optional<QPointF> caretAt)
{
    // The caret goes where it was asked for at each try: the editor's layout may only be known
    // once it has been shown.
    focusWhenShown(this, [this, caretAt]() -> QWidget* {
        if (!m_editor || !m_proxy)
            return nullptr;
        if (caretAt) {
            const auto position = m_editor->positionAt(m_proxy->mapFromItem(&m_card, *caretAt));
            QTextCursor caret = m_editor->textCursor();
            caret.setPosition(position.value_or(m_editor->document()->characterCount() - 1));
            m_editor->setTextCursor(caret);
        } else {
            m_editor->moveCursor(QTextCursor::End);
        }
        return m_editor;
    });
}

void RichTextEditing::focusLost(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason)
        return;
    if (reason == Qt::ActiveWindowFocusReason) {
        commit(pendingHtml());
        return;
    }
    // After the event that took the focus, unless it came straight back.
    QTimer::singleShot(0, this, [this] {
        if (m_editor && !m_editor->hasFocus())
            finish();
    });
}

bool RichTextEditing::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the window outside the canvas (the header, the palette) ends editing as a
    // press on the canvas does, even where it takes no focus. The canvas with its toolbars
    // and popup menus decide for themselves.
    if (event->type() != QEvent::MouseButtonPress || !m_proxy || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const CanvasView* canvas = m_card.context().canvas;
    if (canvas && widget->window() == canvas->window() && widget != canvas && !canvas->isAncestorOf(widget))
        m_proxy->clearFocus();
    return false;
}

void RichTextEditing::finish()
{
    if (!m_editor)
        return;
    const QString pending = pendingHtml();
    EditorRegistry::instance().remove(m_card.nodeId(), m_editor);
    qApp->removeEventFilter(this);
    RichTextEditor* editor = m_editor;
    m_editor = nullptr;
    editor->disconnect(this);
    m_proxy->hide();
    m_proxy->deleteLater();
    m_proxy = nullptr;
    commit(pending);
    Q_EMIT finished();
}

void RichTextEditing::commit(const QString& html)
{
    if (html == m_committed)
        return;
    m_committed = html;
    m_changed = false;
    DataPatch patch;
    patch.html = html;
    m_card.context().store->updateNodeData(m_card.context().boardId, m_card.nodeId(), patch);
}

} // namespace pinora
