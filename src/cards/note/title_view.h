#pragma once

#include "canvas/card_view.h"
#include "cards/note/rich_text_editing.h"
#include "cards/note/rich_text_layout.h"

namespace pinora {

class ResizeHandles;
class TitleToolbar;

// A title: large semibold text in a rounded block, centred vertically in its minimum height,
// optionally turned a quarter turn. Handles: width and height, upright or turned; the "Title
// style" toolbar while selected. A click, a double click or an edit request opens the editor.
class TitleView : public CardView {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 360;
    static constexpr double kMinLength = 140;
    static constexpr double kPadX = 16;
    static constexpr double kPadY = 12;

    TitleView(const CardViewContext& context, const NodePtr& node);

    QSizeF cardSize() const override { return m_size; }
    bool sizeKnown() const override { return !m_estimated; }
    void completeLayout() override;
    // The upright block: its width and laid-out height.
    QSizeF blockSize() const { return m_block; }
    double rotation() const;
    const RichTextLayout& text() const { return m_text; }
    QColor inkColour() const;
    ResizeHandles* handles() const { return m_handles; }
    // The title's plain text, as a heading.
    QString accessibleName() const override;
    void clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers) override;
    void doubleClicked(const QPointF& local) override;
    void documentChanged(const State& state, const State& previous) override;

    // Edit mode: the caret goes to the point (local coordinates) or the end.
    void startEditing(std::optional<QPointF> caretAt = std::nullopt);
    bool isEditing() const { return m_editing.active(); }
    RichTextEditing& editing() { return m_editing; }
    TitleToolbar* toolbar() const { return m_toolbar; }

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return 20; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void relayout();
    void updateHandles();
    RichTextStyle textStyle() const;
    double textHeight() const;
    // From the upright block's frame to the card's.
    QTransform blockTransform() const;
    QPointF textTopLeft() const;
    void followSelection();
    void editingChanged();

    RichTextLayout m_text;
    QSizeF m_block;
    QSizeF m_size;
    bool m_hover = false;
    ResizeHandles* m_handles = nullptr;
    bool m_estimated = false;
    RichTextEditing m_editing;
    TitleToolbar* m_toolbar = nullptr;
};

} // namespace pinora
