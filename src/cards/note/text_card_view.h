#pragma once

#include "canvas/card_view.h"
#include "cards/note/rich_text_editing.h"

#include <optional>

namespace pinora {

class TextToolbarBase;

// What notes and titles share: edit mode (opened by a plain click, a double click or an edit
// request) and their style toolbar, made the first time the card is selected. Inside a column
// the toolbar shows above the item while the item is the one selected there.
class TextCardView : public CardView {
    Q_OBJECT
public:
    TextCardView(const CardViewContext& context, const NodePtr& node);

    void clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers) override;
    void doubleClicked(const QPointF& local) override;
    void documentChanged(const State& state, const State& previous) override;
    void editRequested() override;

    // Edit mode: the caret goes to the point (local coordinates) or the end.
    virtual void startEditing(std::optional<QPointF> caretAt = std::nullopt) = 0;
    bool isEditing() const { return m_editing.active(); }
    RichTextEditing& editing() { return m_editing; }

protected:
    virtual TextToolbarBase* makeToolbar(bool inColumn) = 0;
    // Where the toolbar stands beside the card on the canvas.
    virtual void placeToolbar(CanvasView&, bool inColumn) {}
    virtual void relayoutText() = 0;
    void followSelection();
    TextToolbarBase* styleToolbar() const { return m_toolbar; }

    RichTextEditing m_editing;

private:
    void editingChanged();

    TextToolbarBase* m_toolbar = nullptr;
};

} // namespace pinora
