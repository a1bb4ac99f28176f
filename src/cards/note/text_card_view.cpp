#include "cards/note/text_card_view.h"

#include "canvas/canvas_view.h"
#include "cards/note/text_toolbars.h"
#include "document/board_store.h"

namespace pinora {

TextCardView::TextCardView(const CardViewContext& context, const NodePtr& node)
    : CardView(context, node), m_editing(*this)
{
    setCursor(Qt::IBeamCursor);
    connect(&m_editing, &RichTextEditing::started, this, &TextCardView::editingChanged);
    connect(&m_editing, &RichTextEditing::finished, this, &TextCardView::editingChanged);
    connect(&m_editing, &RichTextEditing::contentHeightChanged, this, [this] { relayoutText(); });
}

void TextCardView::clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers)
{
    if (RichTextEditing::opensOnClick(modifiers))
        startEditing(local);
}

void TextCardView::doubleClicked(const QPointF& local)
{
    startEditing(local);
}

void TextCardView::editRequested()
{
    // A new card, Enter and the card menu's Edit open the editor.
    startEditing();
}

void TextCardView::documentChanged(const State& state, const State&)
{
    if (shownInColumn(*this))
        followSelection();
}

void TextCardView::editingChanged()
{
    if (m_toolbar)
        m_toolbar->setEditor(m_editing.editor());
    relayoutText();
    update();
}

void TextCardView::followSelection()
{
    CanvasView* canvas = context().canvas;
    if (!canvas)
        return;
    const bool inColumn = shownInColumn(*this);
    const bool wanted = textToolbarWanted(*this, context().store->state());
    if (!m_toolbar && wanted) {
        m_toolbar = makeToolbar(inColumn);
        m_toolbar->setNode(*node());
        m_toolbar->setEditor(m_editing.editor());
        canvas->addToolbar(this, m_toolbar,
                           inColumn ? CanvasView::ToolbarSide::AboveStart : CanvasView::ToolbarSide::Above);
    }
    if (!m_toolbar)
        return;
    if (inColumn)
        canvas->setToolbarForced(m_toolbar, wanted);
    placeToolbar(*canvas, inColumn);
}

} // namespace pinora
