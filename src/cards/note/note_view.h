#pragma once

#include "cards/note/rich_text_layout.h"
#include "cards/note/text_card_view.h"
#include "cards/shell/card_shell.h"

namespace pinora {

class NoteToolbar;
class ResizeHandles;

// A note (NodeType text): its stored rich text on the card shell, in its font size, ink or
// contrastInk of its background; width handles and the "Card style" toolbar while selected.
// A click, a double click or an edit request opens the live editor over the text.
class NoteView : public TextCardView {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 260;
    static constexpr double kMinWidth = 140;
    static constexpr double kPadX = 14;
    static constexpr double kPadY = 12;

    NoteView(const CardViewContext& context, const NodePtr& node);

    QSizeF cardSize() const override { return m_size; }
    bool sizeKnown() const override { return !m_estimated; }
    void completeLayout() override;
    const RichTextLayout& text() const { return m_text; }
    const CardShell& shell() const { return m_shell; }
    // The width handles (made when the note is first selected).
    ResizeHandles* handles() const { return m_handles; }
    QColor inkColor() const;
    // The note's plain text.
    QString accessibleName() const override;
    void focusInsideChanged(bool inside) override { m_shell.setFocusInside(inside); }

    void startEditing(std::optional<QPointF> caretAt = std::nullopt) override;
    NoteToolbar* toolbar() const;

protected:
    TextToolbarBase* makeToolbar(bool inColumn) override;
    void relayoutText() override { relayout(); }
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 2; }
    std::optional<CardSilhouette> silhouette() const override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void relayout();
    RichTextStyle textStyle() const;

    CardShell m_shell;
    RichTextLayout m_text;
    QSizeF m_size;
    ResizeHandles* ensureHandles();

    ResizeHandles* m_handles = nullptr;
    bool m_estimated = false;
};

} // namespace pinora
