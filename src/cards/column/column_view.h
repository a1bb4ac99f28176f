#pragma once

#include "canvas/card_view.h"
#include "cards/board/board_color_toolbar.h"
#include "cards/board/rename_field.h"
#include "cards/column/child_item_drag.h"
#include "cards/shell/card_shell.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QGraphicsProxyWidget;

namespace pinora {

class AddNoteButton;
class CardViewRegistry;
class ColumnHeaderButton;
class ResizeHandles;

// A column card: the cards of its own board stacked top to bottom inside a card shell, under a
// header with the column's name and card count. The header renames in place (double click,
// "Rename column" or an edit request), collapses the body and opens the "Column style" colour
// toolbar. Each child item is drawn by the card view of its kind at the column's width less
// 24 px, selected with a click and dragged out, within, or into other boards and columns.
class ColumnView : public CardView {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 300;
    static constexpr double kMinWidth = 220;
    static constexpr double kPad = 12;
    static constexpr double kHeaderInset = 4;
    static constexpr double kButton = 20;
    static constexpr double kTitleRow = 26;
    static constexpr double kCountLine = 16;
    static constexpr double kItemGap = 8;
    static constexpr double kEmptyHeight = 112;
    static constexpr double kAddGap = 8;
    static constexpr double kAddHeight = 28;
    static constexpr double kBoardTileHeight = 112;

    ColumnView(const CardViewContext& context, const NodePtr& node, const CardViewRegistry& registry);
    ~ColumnView() override;

    QSizeF cardSize() const override { return m_size; }
    bool wantsPointerAt(const QPointF& local) const override;
    QString childIdAt(const QPointF& local) const override;
    CardView* fileTakerAt(const QPointF& local) override;
    void documentChanged(const State& state, const State& previous) override;
    void editRequested() override;
    CardView* shownCardView(const QString& id) override;
    void doubleClicked(const QPointF& local) override;

    // The column's own board and what the header shows of it.
    QString boardId() const;
    bool boardExists() const { return bool(m_board); }
    bool collapsed() const;
    QString nameText() const;
    QString countText() const;
    static QString countLabel(size_t count);
    bool isDropTarget() const { return m_dropTarget; }
    double itemWidth() const;

    // The child items, in stored order (rows exist while expanded).
    struct Row {
        QString id;
        NodePtr source;           // the card as stored in the column's board
        NodePtr shown;            // the record its view draws: the item's width, upright, never selected
        CardView* view = nullptr; // none for kinds without a view
        double top = 0;
        double height = 0;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    QRectF rowRect(size_t index) const;
    int rowAt(const QPointF& local) const;
    // Rows whose vertical middle on screen lies above a point of the canvas view.
    int rowsAbove(const QPointF& viewPoint) const;
    // The insertion bar while the column is the drop target, in card coordinates.
    std::optional<QRectF> insertionBar() const;
    QRectF headerRect() const;
    QRectF emptyBoxRect() const;

    // Renaming.
    void startRenaming();
    bool renaming() const { return m_rename.active(); }
    QLineEdit* nameField() const { return m_rename.field(); }

    // Header controls and the colour toolbar.
    ColumnHeaderButton* colorButton() const { return m_colorButton; }
    ColumnHeaderButton* collapseButton() const { return m_collapseButton; }
    ColumnHeaderButton* renameButton() const { return m_renameButton; }
    AddNoteButton* addNoteButton() const { return m_addButton; }
    bool colorToolbarOpen() const { return m_color.isOpen(); }
    void toggleColorToolbar();
    BoardColorToolbar* colorToolbar() const { return m_color.toolbar(); }
    ResizeHandles* handles() const { return m_handles; }
    ChildItemDrag& childDrag() { return *m_drag; }

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 2; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    class SelectionRing;

    void follow(const State& state);
    void syncRows(const State& state);
    NodePtr shownRecord(const NodePtr& source) const;
    void layout();
    void updateControls();
    void setHeaderHover(bool hover);
    void ensureHandles();
    QRectF titleTextRect() const;
    QRectF renameFieldRect() const;
    double titleGroupWidth() const;
    void clickRow(const QString& id, const QPointF& local, Qt::KeyboardModifiers modifiers);

    const CardViewRegistry& m_registry;
    CardShell m_shell;
    BoardPtr m_board;
    NodeList m_list; // the column board's list the rows were made from
    size_t m_count = 0;
    std::vector<Row> m_rows;
    double m_rowsWidth = -1;
    QSizeF m_size;
    std::optional<int> m_dropIndex;
    bool m_dropTarget = false;
    bool m_hover = false;
    bool m_headerHover = false;
    QString m_elidedName;

    ColumnHeaderButton* m_colorButton = nullptr;
    ColumnHeaderButton* m_collapseButton = nullptr;
    ColumnHeaderButton* m_renameButton = nullptr;
    AddNoteButton* m_addButton = nullptr;
    QGraphicsProxyWidget* m_colorProxy = nullptr;
    QGraphicsProxyWidget* m_collapseProxy = nullptr;
    QGraphicsProxyWidget* m_renameProxy = nullptr;
    QGraphicsProxyWidget* m_addProxy = nullptr;
    InPlaceRename m_rename;
    BoardColorMenu m_color;
    ResizeHandles* m_handles = nullptr;
    SelectionRing* m_ring = nullptr;
    std::unique_ptr<ChildItemDrag> m_drag;
    // A press on a child item that may become a click.
    QString m_pressedRow;
};

} // namespace pinora
