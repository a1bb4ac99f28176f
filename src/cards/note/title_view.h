#pragma once

#include "cards/note/rich_text_layout.h"
#include "cards/note/text_card_view.h"

namespace pinora {

class ResizeHandles;
class TitleToolbar;

// A title: large semibold text in a rounded block, centred vertically in its minimum height,
// optionally turned a quarter turn. Handles: width and height, upright or turned; the "Title
// style" toolbar while selected. A click, a double click or an edit request opens the editor.
class TitleView : public TextCardView {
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
    QColor inkColor() const;
    ResizeHandles* handles() const { return m_handles; }
    // The title's plain text, as a heading.
    QString accessibleName() const override;

    void startEditing(std::optional<QPointF> caretAt = std::nullopt) override;
    TitleToolbar* toolbar() const;

protected:
    TextToolbarBase* makeToolbar(bool inColumn) override;
    void relayoutText() override { relayout(); }
    void placeToolbar(CanvasView& canvas, bool inColumn) override;
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return 20; }
    std::optional<CardSilhouette> silhouette() const override;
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

    RichTextLayout m_text;
    QSizeF m_block;
    QSizeF m_size;
    bool m_hover = false;
    ResizeHandles* m_handles = nullptr;
    bool m_estimated = false;
};

} // namespace pinora
