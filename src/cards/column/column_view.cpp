#include "cards/column/column_view.h"

#include "canvas/canvas_view.h"
#include "canvas/card_view_registry.h"
#include "canvas/icons.h"
#include "canvas/theme.h"
#include "cards/board/board_tile_view.h"
#include "cards/column/column_buttons.h"
#include "cards/image/image_geometry.h"
#include "cards/shell/embedded_control.h"
#include "cards/shell/resize_handles.h"
#include "document/board_store.h"
#include "document/palette.h"
#include "document/selectors.h"

#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

constexpr double kTitleSize = 17;
constexpr double kIconGap = 4;
// Room kept free on both sides of the title for the corner buttons, so the title stays centred.
constexpr double kCornerReserve = 2 * ColumnView::kButton + 2 + kIconGap;

QFont titleFont(bool missing = false)
{
    QFont f = theme::uiFont(kTitleSize, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, theme::kTightSpacing * kTitleSize);
    f.setItalic(missing);
    return f;
}

} // namespace

// The selection of a child item, drawn over it: the shell's accent border and ring, or a
// title's ring. The item's own view draws it unselected, so it shows none of the canvas's
// furniture (handles, toolbars) inside the column.
class ColumnView::SelectionRing : public QGraphicsItem {
public:
    explicit SelectionRing(QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        setZValue(2);
        setAcceptedMouseButtons(Qt::NoButton);
        hide();
    }
    void show(const QRectF& box, bool title)
    {
        if (box != m_box || title != m_title || !isVisible()) {
            prepareGeometryChange();
            m_box = box;
            m_title = title;
            update();
        }
        setVisible(true);
    }
    QRectF boundingRect() const override { return m_box.adjusted(-3, -3, 3, 3); }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(Qt::NoBrush);
        if (m_title) {
            p->setPen(QPen(theme::withAlpha(theme::accent, 0.6), 2));
            p->drawRoundedRect(m_box.adjusted(-1, -1, 1, 1), 7, 7);
        } else {
            const double r = CardShell::kRadius;
            p->setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
            p->drawRoundedRect(m_box.adjusted(-1, -1, 1, 1), r + 1, r + 1);
            p->setPen(QPen(theme::accent, 1));
            p->drawRoundedRect(m_box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        }
        p->restore();
    }

private:
    QRectF m_box;
    bool m_title = false;
};

ColumnView::ColumnView(const CardViewContext& context, const NodePtr& node, const CardViewRegistry& registry)
    : CardView(context, node), m_registry(registry), m_shell(this, this),
      m_rename(
          *this,
          [this](const QString& name) {
              if (m_board)
                  this->context().store->renameBoard(m_board->id, name);
          },
          [this] {
              m_shell.setFocusInside(false);
              updateControls();
              update();
          }),
      m_color(*this, QStringLiteral("Column style")), m_drag(std::make_unique<ChildItemDrag>(*this))
{
    // Hover over the items still tells the header whether the pointer is on it.
    setFiltersChildEvents(true);
    m_ring = new SelectionRing(this);

    m_colorButton = new ColumnHeaderButton(
        QStringLiteral("Column colour"), QStringLiteral("Colour"),
        [](QPainter& p, const QRectF& box, const QColor& ink) { paintIcon(p, Icon::Palette, box, ink); });
    m_colorProxy = embedHidden(this, m_colorButton);
    connect(m_colorButton, &QToolButton::clicked, this, &ColumnView::toggleColorToolbar);

    m_collapseButton =
        new ColumnHeaderButton(QStringLiteral("Collapse column"), QStringLiteral("Collapse"), {});
    m_collapseProxy = embedHidden(this, m_collapseButton);
    connect(m_collapseButton, &QToolButton::clicked, this, [this] {
        DataPatch patch;
        patch.collapsed = std::optional<bool>(!collapsed());
        this->context().store->updateNodeData(this->context().boardId, nodeId(), patch);
    });

    m_renameButton = new ColumnHeaderButton(
        QStringLiteral("Rename column"), QStringLiteral("Rename"),
        [](QPainter& p, const QRectF& box, const QColor& ink) { paintIcon(p, Icon::Pencil, box, ink); });
    m_renameProxy = embedHidden(this, m_renameButton);
    connect(m_renameButton, &QToolButton::clicked, this, &ColumnView::startRenaming);

    m_addButton = new AddNoteButton;
    m_addProxy = embedHidden(this, m_addButton);
    connect(m_addButton, &QToolButton::clicked, this, [this] {
        // The new note goes to the end of the stack, selected and ready for typing.
        if (m_board)
            this->context().store->addNode(m_board->id, NodeType::text, {0, 0});
    });

    m_shell.setSelected(node->selected);
    m_shell.finishTransition();
    if (node->selected)
        ensureHandles();
    follow(context.store->state());
}

ColumnView::~ColumnView()
{
    m_drag.reset();
}

QString ColumnView::boardId() const
{
    const auto* d = node()->dataAs<ColumnData>();
    return d ? d->boardId : QString();
}

bool ColumnView::collapsed() const
{
    const auto* d = node()->dataAs<ColumnData>();
    return d && d->collapsed.value_or(false);
}

double ColumnView::itemWidth() const
{
    return std::max(0.0, node()->width.value_or(kDefaultWidth) - 2 * kPad);
}

QString ColumnView::countLabel(size_t count)
{
    return count == 1 ? QStringLiteral("1 card") : QString::number(count) + QStringLiteral(" cards");
}

QString ColumnView::nameText() const
{
    return m_board ? m_board->name : QStringLiteral("Missing column");
}

QString ColumnView::countText() const
{
    return m_dropTarget ? QStringLiteral("Drop here") : countLabel(m_count);
}

// ---- Following the document ------------------------------------------------------------------

void ColumnView::follow(const State& state)
{
    const BoardPtr* found = state.boards.find(boardId());
    const BoardPtr board = found ? *found : nullptr;
    const size_t count = board ? cardCount(state, board->id) : 0;
    const bool drop = state.dropTarget && state.dropTarget->nodeId == nodeId();
    const std::optional<int> index = drop ? state.dropTarget->index : std::nullopt;
    const bool changed = board != m_board || count != m_count || drop != m_dropTarget || index != m_dropIndex;
    m_board = board;
    m_count = count;
    m_dropTarget = drop;
    m_dropIndex = index;
    if (changed)
        m_color.setBoard(m_board);
    syncRows(state);
    if (changed) {
        layout();
        update();
    }
}

void ColumnView::editRequested()
{
    // A new column, Enter and the card menu start renaming.
    startRenaming();
}

CardView* ColumnView::shownCardView(const QString& id)
{
    for (const Row& r : m_rows)
        if (r.view && r.view->nodeId() == id)
            return r.view;
    return nullptr;
}

void ColumnView::documentChanged(const State& state, const State& previous)
{
    follow(state);
    for (const Row& r : m_rows)
        if (r.view)
            r.view->documentChanged(state, previous);
}

void ColumnView::nodeChanged(const NodePtr& previous)
{
    if (previous->selected != node()->selected) {
        m_shell.setSelected(node()->selected);
        if (node()->selected)
            ensureHandles();
        if (m_handles)
            m_handles->follow();
        if (!node()->selected && m_color.isOpen())
            toggleColorToolbar();
    }
    if (previous->width != node()->width || previous->data != node()->data) {
        follow(context().store->state());
        layout();
    }
}

NodePtr ColumnView::shownRecord(const NodePtr& source) const
{
    auto shown = std::make_shared<Node>(*source);
    const double width = itemWidth();
    shown->position = {0, 0};
    shown->selected = false;
    shown->measured.reset();
    shown->dragging.reset();
    shown->resizing.reset();
    shown->width = width;
    switch (source->type) {
    case NodeType::title:
        // Always upright in a column; the stored height stays its minimum height.
        if (const auto* d = source->dataAs<TitleData>(); d && d->rotation) {
            TitleData upright = *d;
            upright.rotation.reset();
            shown->data = std::make_shared<const NodeData>(std::move(upright));
        }
        break;
    case NodeType::board:
        shown->height = kBoardTileHeight;
        break;
    case NodeType::image:
        // As tall as the picture's shown proportions make it at the item's width.
        shown->height = imageHeightInColumn(source->dataAs<ImageData>(), width);
        break;
    default:
        break;
    }
    return shown;
}

void ColumnView::syncRows(const State& state)
{
    const NodeList list = (m_board && !collapsed()) ? nodesOf(state, m_board->id) : NodeList{};
    const double width = itemWidth();
    if (list.sameAs(m_list) && width == m_rowsWidth && m_rows.size() == list.size())
        return;
    const bool resized = width != m_rowsWidth;
    m_list = list;
    m_rowsWidth = width;
    QHash<QString, Row> previous;
    for (Row& r : m_rows)
        previous.insert(r.id, std::move(r));
    m_rows.clear();
    CardViewContext childContext{context().store, context().canvas, m_board ? m_board->id : QString()};
    childContext.inColumn = true;
    for (const NodePtr& n : list) {
        Row row;
        if (auto it = previous.find(n->id); it != previous.end()) {
            row = std::move(it.value());
            previous.erase(it);
            if (row.source != n || resized) {
                row.source = n;
                row.shown = shownRecord(n);
                if (row.view)
                    row.view->setNode(row.shown);
            }
        } else {
            row.id = n->id;
            row.source = n;
            row.shown = shownRecord(n);
            row.view = m_registry.create(childContext, row.shown);
            if (row.view) {
                row.view->setParentItem(this);
                row.view->setZValue(1);
                if (auto* tile = dynamic_cast<BoardTileView*>(row.view))
                    tile->hideColorButton();
                connect(row.view, &CardView::sizeChanged, this, &ColumnView::layout);
            }
        }
        m_rows.push_back(std::move(row));
    }
    for (Row& gone : previous)
        delete gone.view;
    layout();
    m_drag->itemsChanged();
}

// ---- Layout ------------------------------------------------------------------------------------

QRectF ColumnView::headerRect() const
{
    const double height = kHeaderInset + kTitleRow + kCountLine + (collapsed() ? 4 : 12);
    return QRectF(kPad, kPad, m_size.width() - 2 * kPad, height);
}

QRectF ColumnView::emptyBoxRect() const
{
    if (collapsed() || !m_rows.empty())
        return {};
    return QRectF(kPad, headerRect().bottom(), itemWidth(), kEmptyHeight);
}

double ColumnView::titleGroupWidth() const
{
    const QRectF header = headerRect();
    return std::max(0.0, header.width() - 2 * kCornerReserve);
}

QRectF ColumnView::titleTextRect() const
{
    const QRectF header = headerRect();
    const double room = std::max(0.0, titleGroupWidth() - 2 * (kButton + kIconGap));
    const QFontMetricsF fm(titleFont(!m_board));
    const double text = std::min(room, std::ceil(fm.horizontalAdvance(nameText())));
    return QRectF(header.center().x() - text / 2, header.top() + kHeaderInset, text, kTitleRow);
}

QRectF ColumnView::rowRect(size_t index) const
{
    const Row& r = m_rows.at(index);
    return QRectF(kPad, r.top, itemWidth(), r.height);
}

CardView* ColumnView::fileTakerAt(const QPointF& local)
{
    // An item that takes files itself (an empty image) answers for its own box.
    const int row = rowAt(local);
    if (row < 0)
        return nullptr;
    CardView* item = m_rows[size_t(row)].view;
    return item->fileTakerAt(item->mapFromParent(local));
}

int ColumnView::rowAt(const QPointF& local) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].view && rowRect(i).contains(local))
            return int(i);
    return -1;
}

void ColumnView::layout()
{
    const double width = node()->width.value_or(kDefaultWidth);
    m_size.setWidth(width);
    double y = headerRect().bottom();
    if (!collapsed()) {
        if (m_rows.empty()) {
            y += kEmptyHeight;
        } else {
            for (Row& r : m_rows) {
                r.top = y;
                r.height = r.view ? r.view->cardSize().height() : 0;
                if (r.view)
                    r.view->setPos(kPad, y);
                y += r.height + kItemGap;
            }
            y -= kItemGap;
        }
        y += kAddGap + kAddHeight;
    }
    y += kPad;
    if (y != m_size.height() || width != m_size.width()) {
        m_size = QSizeF(width, y);
        layoutChanged();
    }
    const QFontMetricsF fm(titleFont(!m_board));
    m_elidedName = fm.elidedText(nameText(), Qt::ElideRight, titleTextRect().width() + 0.5);
    // The selected item's ring.
    bool ringShown = false;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].view && m_rows[i].source->selected) {
            m_ring->show(rowRect(i), m_rows[i].source->type == NodeType::title);
            ringShown = true;
        }
    if (!ringShown)
        m_ring->hide();
    if (m_handles)
        m_handles->follow();
    updateControls();
    update();
}

void ColumnView::updateControls()
{
    const QRectF header = headerRect();
    const bool open = collapsed();
    m_collapseProxy->setGeometry(QRectF(header.right() - kButton, header.top(), kButton, kButton));
    m_colorProxy->setGeometry(QRectF(header.right() - 2 * kButton - 2, header.top(), kButton, kButton));
    const QRectF text = titleTextRect();
    m_renameProxy->setGeometry(
        QRectF(text.right() + kIconGap, text.center().y() - kButton / 2, kButton, kButton));
    m_addProxy->setGeometry(QRectF(kPad, m_size.height() - kPad - kAddHeight, itemWidth(), kAddHeight));
    m_rename.setGeometry(renameFieldRect());

    if (open)
        m_collapseButton->setLabels(QStringLiteral("Expand column"), QStringLiteral("Expand"),
                                    &paintChevronsUpDown);
    else
        m_collapseButton->setLabels(
            QStringLiteral("Collapse column"), QStringLiteral("Collapse"),
            [](QPainter& p, const QRectF& box, const QColor& ink) { paintIcon(p, Icon::Minus, box, ink); });
    m_colorButton->setActive(m_color.isOpen());
    m_colorProxy->setVisible(m_board && !renaming() && (m_hover || m_color.isOpen()));
    m_collapseProxy->setVisible(m_hover || open);
    m_renameProxy->setVisible(m_board && !renaming() && m_headerHover);
    m_addProxy->setVisible(m_board && !open && (m_hover || m_rows.empty()));
}

std::optional<QRectF> ColumnView::insertionBar() const
{
    if (!m_dropTarget || !m_dropIndex || collapsed() || m_rows.empty())
        return std::nullopt;
    const size_t index = size_t(std::max(0, *m_dropIndex));
    const double y = index < m_rows.size() ? m_rows[index].top - kItemGap / 2
                                           : m_rows.back().top + m_rows.back().height + kItemGap / 2;
    return QRectF(kPad, y - 1, itemWidth(), 2);
}

int ColumnView::rowsAbove(const QPointF& viewPoint) const
{
    const CanvasView* canvas = context().canvas;
    int above = 0;
    for (const Row& r : m_rows) {
        const QPointF middle = canvas->toView(mapToScene(QPointF(kPad, r.top + r.height / 2)));
        if (middle.y() < viewPoint.y())
            ++above;
    }
    return above;
}

// ---- Pointer -------------------------------------------------------------------------------------

bool ColumnView::wantsPointerAt(const QPointF& local) const
{
    // The items take their own presses: a click selects one, a drag takes it out.
    return rowAt(local) >= 0;
}

QString ColumnView::childIdAt(const QPointF& local) const
{
    const int row = rowAt(local);
    return row >= 0 ? m_rows[size_t(row)].id : QString();
}

void ColumnView::doubleClicked(const QPointF& local)
{
    if (headerRect().contains(local))
        startRenaming();
}

void ColumnView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const int row =
        event->button() == Qt::LeftButton && !context().canvas->drawingMode() ? rowAt(event->pos()) : -1;
    if (row < 0 || m_drag->dragging()) {
        event->ignore();
        return;
    }
    const Row& r = m_rows[size_t(row)];
    m_pressedRow = r.id;
    m_drag->press(r.id, r.view, event->screenPos());
    event->accept();
}

void ColumnView::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_drag->move(event->screenPos());
}

void ColumnView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const QString pressed = std::exchange(m_pressedRow, QString());
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends a drag is no click.
    if (m_drag->release(event->screenPos()) || pressed.isEmpty())
        return;
    clickRow(pressed, event->pos(), event->modifiers());
}

bool ColumnView::sceneEvent(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse) {
        // The pointer was taken away mid-drag: nothing moves.
        m_pressedRow.clear();
        if (m_drag->dragging())
            m_drag->cancel();
        else
            m_drag->release({});
    }
    return CardView::sceneEvent(event);
}

void ColumnView::clickRow(const QString& id, const QPointF& local, Qt::KeyboardModifiers modifiers)
{
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.id == id; });
    if (row == m_rows.end() || !m_board)
        return;
    QPointer<CardView> view = row->view;
    if (!row->source->selected)
        context().store->selectChild(m_board->id, id);
    // The item's own click behaviour (a board tile opens its board), once the scene has finished
    // with this release: opening a board replaces every card view, this column included.
    if (view) {
        const QPointF at = view->mapFromItem(this, local);
        QTimer::singleShot(0, view, [view, at, modifiers] { view->clickedAt(at, modifiers); });
    }
}

void ColumnView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = true;
    m_shell.setHover(true);
    setHeaderHover(headerRect().contains(event->pos()));
    updateControls();
    CardView::hoverEnterEvent(event);
}

void ColumnView::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setHeaderHover(headerRect().contains(event->pos()));
    const QString tip = !renaming() && m_board && titleTextRect().contains(event->pos())
                            ? QStringLiteral("Double-click to rename")
                            : QString();
    if (tip != toolTip())
        setToolTip(tip);
    CardView::hoverMoveEvent(event);
}

void ColumnView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = false;
    m_shell.setHover(false);
    setHeaderHover(false);
    updateControls();
    CardView::hoverLeaveEvent(event);
}

bool ColumnView::sceneEventFilter(QGraphicsItem* watched, QEvent* event)
{
    if (event->type() == QEvent::GraphicsSceneHoverEnter || event->type() == QEvent::GraphicsSceneHoverMove) {
        const QPointF p = mapFromItem(watched, static_cast<QGraphicsSceneHoverEvent*>(event)->pos());
        setHeaderHover(headerRect().contains(p));
    }
    return false;
}

void ColumnView::setHeaderHover(bool hover)
{
    if (hover == m_headerHover)
        return;
    m_headerHover = hover;
    updateControls();
}

// ---- Renaming --------------------------------------------------------------------------------------

QRectF ColumnView::renameFieldRect() const
{
    return QRectF(headerRect().left() + kCornerReserve, titleTextRect().top(), titleGroupWidth(), kTitleRow);
}

void ColumnView::startRenaming()
{
    if (renaming() || !m_board)
        return;
    m_rename.start(m_board->name, QStringLiteral("Column title"), titleFont(), renameFieldRect(),
                   Qt::AlignCenter);
    m_shell.setFocusInside(true);
    updateControls();
    update();
}

// ---- Colour and width --------------------------------------------------------------------------------

void ColumnView::toggleColorToolbar()
{
    m_color.toggle();
    updateControls();
}

void ColumnView::ensureHandles()
{
    if (m_handles)
        return;
    // Width only: the height follows the items.
    ResizeHandles::Options options;
    options.sides = ResizeHandles::Left | ResizeHandles::Right;
    options.minWidth = kMinWidth;
    m_handles = new ResizeHandles(this, options);
}

// ---- Painting ------------------------------------------------------------------------------------------

void ColumnView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QRectF box(QPointF(0, 0), m_size);
    const std::optional<QString> color = m_board ? m_board->color : std::nullopt;
    const QColor fill = color ? QColor(boardTint(*color)) : theme::card;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (m_dropTarget) {
        theme::paintShadow(p, box, CardShell::kRadius, theme::Shadow::CardHover);
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), CardShell::kRadius + 1, CardShell::kRadius + 1);
        p.setPen(QPen(theme::accent, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CardShell::kRadius, CardShell::kRadius);
    } else {
        m_shell.paint(p, box, fill);
    }

    // Header: the name and the count, centred.
    const QRectF header = headerRect();
    if (!renaming()) {
        p.setFont(titleFont(!m_board));
        p.setPen(m_board ? theme::ink : theme::inkFaint);
        p.drawText(titleTextRect().adjusted(-1, 0, 1, 0), Qt::AlignCenter, m_elidedName);
    }
    p.setFont(theme::uiFont(12, m_dropTarget ? 500 : 400));
    p.setPen(m_dropTarget ? theme::accent : theme::inkMuted);
    p.drawText(QRectF(header.left(), header.top() + kHeaderInset + kTitleRow, header.width(), kCountLine),
               Qt::AlignCenter, countText());

    // Body: the empty box, or the insertion bar between the items.
    if (const QRectF empty = emptyBoxRect(); !empty.isEmpty()) {
        QPen dashed(m_dropTarget ? theme::accent : theme::lineStrong, 1, Qt::DashLine);
        p.setPen(dashed);
        p.setBrush(m_dropTarget ? theme::withAlpha(theme::accent, 0.05) : theme::cardTint);
        p.drawRoundedRect(empty.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::button, theme::radius::button);
        p.setFont(theme::uiFont(12.5));
        p.setPen(m_dropTarget ? theme::accent : theme::inkFaint);
        p.drawText(empty, Qt::AlignCenter, QStringLiteral("Drop cards here"));
    }
    if (const auto bar = insertionBar()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent);
        p.drawRoundedRect(*bar, 1, 1);
    }
    p.restore();
}

} // namespace pinora
