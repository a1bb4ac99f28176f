#pragma once

#include "canvas/card_view.h"
#include "cards/board/board_color_toolbar.h"
#include "cards/board/rename_field.h"
#include "cards/shell/card_shell.h"

#include <QStaticText>

namespace pinora {

class CardToolbar;

// A board card: a tinted tile that opens the board it names. Shows the board glyph, the name and
// the number of cards on it; "Move here" while it is the drop target; renames in place; its
// "Board colour" button opens the "Board style" toolbar. Its drop-board marker is its board.
class BoardTileView : public CardView {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 220;
    static constexpr double kDefaultHeight = 112;
    static constexpr double kPad = 14;

    BoardTileView(const CardViewContext& context, const NodePtr& node);
    ~BoardTileView() override;

    QSizeF cardSize() const override;
    QString dropBoardId() const override;
    bool wantsPointerAt(const QPointF& local) const override;
    void clicked(Qt::KeyboardModifiers modifiers) override;
    // "Open board " and the name, a button that opens the board.
    QString accessibleName() const override;
    bool hasPressAction() const override { return m_board && !renaming(); }
    void press() override { clicked(Qt::NoModifier); }
    void focusInsideChanged(bool inside) override { m_shell.setFocusInside(inside); }
    void documentChanged(const State& state, const State& previous) override;
    void editRequested() override;

    QString boardId() const;
    bool boardExists() const { return bool(m_board); }
    QString nameText() const;
    QString countText() const;
    bool isDropTarget() const { return m_dropTarget; }
    const CardShell& shell() const { return m_shell; }

    // Renaming.
    void startRenaming();
    bool renaming() const { return m_rename.active(); }
    QLineEdit* nameField() const { return m_rename.field(); }

    // The hover buttons, in card coordinates.
    QRectF colorButtonRect() const;
    QRectF renameButtonRect() const;
    bool colorToolbarOpen() const { return m_color.isOpen(); }
    void toggleColorToolbar();
    CardToolbar* colorToolbar() const;
    // Inside a column the tile offers no "Board colour" button.
    void hideColorButton();

    static QString countLabel(size_t count);

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 2; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void follow(const State& state);
    void refreshTexts();
    bool buttonsShown() const;
    bool colorButtonShown() const { return buttonsShown() && !m_colorHidden; }

    CardShell m_shell;
    BoardPtr m_board;
    size_t m_count = 0;
    bool m_dropTarget = false;
    bool m_hover = false;
    bool m_colorHidden = false;
    // The texts are drawn with the fonts they were laid out in (a painter's own font would
    // lay them out again in its size).
    QStaticText m_name;
    QFont m_nameFont;
    QStaticText m_countLine;
    QFont m_countFont;
    InPlaceRename m_rename;
    BoardColorMenu m_color;
    int m_pressedButton = 0; // 1 colour, 2 rename
};

} // namespace pinora
