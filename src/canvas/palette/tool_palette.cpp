#include "canvas/palette/tool_palette.h"

#include "canvas/canvas_view.h"
#include "canvas/palette/shape_picker.h"
#include "canvas/palette/tool_payload.h"
#include "canvas/palette/tools.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/node_types.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace pinora {

namespace {

int shadowMargin()
{
    return int(std::ceil(theme::shadowReach(theme::Shadow::Float)));
}

QPixmap makeChip(const Tool& tool)
{
    // Icon and label on a card-coloured pill with line border and float shadow.
    const QFont font = theme::uiFont(13, 500);
    const QFontMetricsF fm(font);
    const double m = shadowMargin();
    const QSizeF body(12 + ToolPalette::kIconSize + 6 + std::ceil(fm.horizontalAdvance(tool.label)) + 12,
                      8 + std::max<double>(ToolPalette::kIconSize, fm.height()) + 8);
    const qreal dpr = 2;
    QPixmap pm((QSizeF(body.width() + 2 * m, body.height() + 2 * m) * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(m, m), body);
    theme::paintShadow(p, box, theme::radius::card, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
    const double iconTop = box.top() + (box.height() - ToolPalette::kIconSize) / 2;
    paintToolIcon(p, tool.kind,
                  QRectF(box.left() + 12, iconTop, ToolPalette::kIconSize, ToolPalette::kIconSize),
                  theme::ink);
    p.setFont(font);
    p.setPen(theme::ink);
    p.drawText(QRectF(box.left() + 12 + ToolPalette::kIconSize + 6, box.top(), box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, tool.label);
    return pm;
}

} // namespace

// ---- ToolButton ---------------------------------------------------------------------------------

ToolButton::ToolButton(NodeType kind, ToolPalette* palette)
    : QAbstractButton(palette), m_kind(kind), m_palette(palette)
{
    const Tool* tool = toolFor(kind);
    setObjectName(QStringLiteral("tool-") + nodeTypeName(kind));
    setText(tool->label);
    setToolTip(tool->hint);
    setAccessibleName(QStringLiteral("Add ") + tool->label);
    setCursor(Qt::OpenHandCursor);
    setAcceptDrops(true);
    setFocusPolicy(Qt::TabFocus);
    setIconsOnly(false);
}

void ToolButton::setIconsOnly(bool iconsOnly)
{
    m_iconsOnly = iconsOnly;
    setFixedSize(iconsOnly ? ToolPalette::kIconOnlySize : ToolPalette::kLabelledSize);
    update();
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = m_kind == NodeType::shape && m_palette->pickerOpen();
    if (m_hover || isDown() || active) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(QRectF(rect()), theme::radius::card, theme::radius::card);
    }
    const double s = ToolPalette::kIconSize;
    if (m_iconsOnly) {
        paintToolIcon(p, m_kind, QRectF((width() - s) / 2, (height() - s) / 2, s, s), theme::ink);
    } else {
        paintToolIcon(p, m_kind, QRectF((width() - s) / 2, 8, s, s), theme::ink);
        p.setFont(theme::uiFont(10.5, 500));
        p.setPen(theme::inkMuted);
        p.drawText(QRectF(0, 8 + s + 3, width(), height() - 8 - s - 3), Qt::AlignHCenter | Qt::AlignTop,
                   text());
    }
    // The reorder marker: a 2 px accent bar across the leading edge (the trailing edge of the
    // last tool for an insertion at the end), 4 px in from the button's ends.
    if (const auto marker = m_palette->marker()) {
        const QList<NodeType> order = m_palette->order();
        const bool leading = marker->before == m_kind;
        const bool trailing = !marker->before && !order.isEmpty() && order.last() == m_kind;
        if (leading || trailing) {
            QPen pen(theme::accent, 2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            if (m_palette->vertical()) {
                const double y = leading ? 1 : height() - 1;
                p.drawLine(QPointF(4, y), QPointF(width() - 4, y));
            } else {
                const double x = leading ? 1 : width() - 1;
                p.drawLine(QPointF(x, 4), QPointF(x, height() - 4));
            }
        }
    }
}

void ToolButton::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void ToolButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    setDown(false);
    m_palette->setPickerOpen(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(makeToolPayload(m_kind));
    const QPixmap chip = m_palette->chip(m_kind);
    drag->setPixmap(chip);
    drag->setHotSpot(QPoint(int(chip.width() / chip.devicePixelRatio() / 2),
                            int(chip.height() / chip.devicePixelRatio() / 2)));
    drag->exec(Qt::MoveAction);
    m_palette->toolDragFinished();
}

void ToolButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolButton::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_palette->dragOverTool(this, event->mimeData(), event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ToolButton::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_palette->dragOverTool(this, event->mimeData(), event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ToolButton::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_palette->dragLeftTool();
    event->accept();
}

void ToolButton::dropEvent(QDropEvent* event)
{
    m_palette->dropOnTool(this, event->mimeData(), event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// ---- ToolPalette ----------------------------------------------------------------------------------

ToolPalette::ToolPalette(BoardStore& store, SettingsStore& settings, CanvasView& canvas, QWidget* window)
    : QWidget(window), m_store(store), m_settings(settings), m_canvas(canvas), m_window(window),
      m_picker(new ShapePicker(window))
{
    setObjectName(QStringLiteral("toolPalette"));
    setAccessibleName(QStringLiteral("Add to board"));
    m_random = [] { return QRandomGenerator::global()->generateDouble(); };
    for (const Tool& tool : tools()) {
        auto* button = new ToolButton(tool.kind, this);
        m_buttons.insert(int(tool.kind), button);
        connect(button, &QAbstractButton::clicked, this, [this, kind = tool.kind] { toolClicked(kind); });
    }
    prepareChips();
    m_picker->hide();
    connect(m_picker, &ShapePicker::cellClicked, this, &ToolPalette::cellClicked);
    connect(m_picker, &ShapePicker::cellDragFinished, this, [this] { setPickerOpen(false); });
    m_markerHide.setSingleShot(true);
    m_markerHide.setInterval(kMarkerHideMs);
    connect(&m_markerHide, &QTimer::timeout, this, [this] { setMarker(std::nullopt); });
    connect(&m_settings, &SettingsStore::settingsChanged, this, &ToolPalette::applySettings);
    window->installEventFilter(this);
    applySettings(m_settings.settings());
    show();
}

ToolPalette::~ToolPalette()
{
    qApp->removeEventFilter(this);
    delete m_picker.data();
}

void ToolPalette::prepareChips()
{
    for (const Tool& tool : tools())
        m_chips.insert(int(tool.kind), makeChip(tool));
}

bool ToolPalette::vertical() const
{
    return m_position != QLatin1String("top") && m_position != QLatin1String("bottom");
}

void ToolPalette::applySettings(const Settings& settings)
{
    QList<NodeType> order;
    for (const QString& name : settings.toolbarOrder)
        if (const auto kind = nodeTypeFromName(name); kind && m_buttons.contains(int(*kind)))
            if (!m_creatable || m_creatable(*kind))
                order << *kind;
    const bool changed = order != m_order || settings.toolbarPosition != m_position ||
                         settings.toolbarIconsOnly != m_iconsOnly;
    m_order = order;
    const bool moved = settings.toolbarPosition != m_position;
    m_position = settings.toolbarPosition;
    m_iconsOnly = settings.toolbarIconsOnly;
    if (changed)
        relayout();
    if (moved)
        Q_EMIT positionChanged(m_position);
}

void ToolPalette::setCreatable(std::function<bool(NodeType)> creatable)
{
    m_creatable = std::move(creatable);
    for (const PickerRow& row : pickerRows())
        for (const PickerCell& cell : row.cells)
            if (PickerCellButton* button = m_picker ? m_picker->cellButton(cell.name) : nullptr)
                button->setEnabled(!m_creatable || m_creatable(cell.kind));
    m_order.clear(); // laid out afresh
    applySettings(m_settings.settings());
}

void ToolPalette::relayout()
{
    for (ToolButton* b : std::as_const(m_buttons))
        if (!m_order.contains(b->kind()))
            b->hide();
    const int m = shadowMargin();
    const QSize button = m_iconsOnly ? kIconOnlySize : kLabelledSize;
    int x = m + kPadding, y = m + kPadding;
    for (NodeType kind : std::as_const(m_order)) {
        ToolButton* b = m_buttons.value(int(kind));
        b->setIconsOnly(m_iconsOnly);
        b->move(x, y);
        b->show();
        if (vertical())
            y += button.height() + kGap;
        else
            x += button.width() + kGap;
    }
    const int n = int(m_order.size());
    const int along = n * (vertical() ? button.height() : button.width()) + std::max(0, n - 1) * kGap;
    const QSize panel = vertical() ? QSize(button.width(), along) : QSize(along, button.height());
    setFixedSize(panel + QSize(2 * (m + kPadding), 2 * (m + kPadding)));
    place();
    update();
}

QRect ToolPalette::panelRect() const
{
    const int m = shadowMargin();
    return rect().adjusted(m, m, -m, -m);
}

void ToolPalette::place()
{
    if (!m_window)
        return;
    const QSize area = m_window->size();
    const QRect panel = panelRect();
    QPoint at; // the panel's top-left in the window
    if (m_position == QLatin1String("right"))
        at = {area.width() - kEdge - panel.width(), (area.height() - panel.height()) / 2};
    else if (m_position == QLatin1String("top"))
        at = {(area.width() - panel.width()) / 2, kTopOffset};
    else if (m_position == QLatin1String("bottom"))
        at = {(area.width() - panel.width()) / 2, area.height() - kEdge - panel.height()};
    else
        at = {kEdge, (area.height() - panel.height()) / 2};
    move(at - panel.topLeft());
    placePicker();
}

void ToolPalette::placePicker()
{
    if (!pickerOpen())
        return;
    const QRect palette = panelRect().translated(pos());
    const QRect box = m_picker->panelRect();
    QPoint at;
    if (m_position == QLatin1String("right"))
        at = {palette.left() - kPickerGap - box.width(), palette.top()};
    else if (m_position == QLatin1String("top"))
        at = {palette.center().x() - box.width() / 2, palette.bottom() + 1 + kPickerGap};
    else if (m_position == QLatin1String("bottom"))
        at = {palette.center().x() - box.width() / 2, palette.top() - kPickerGap - box.height()};
    else
        at = {palette.right() + 1 + kPickerGap, palette.top()};
    m_picker->move(at - box.topLeft());
    m_picker->raise();
}

bool ToolPalette::pickerOpen() const
{
    return m_picker && m_picker->isVisible();
}

void ToolPalette::setPickerOpen(bool open)
{
    if (!m_picker || open == pickerOpen())
        return;
    m_picker->setVisible(open && !m_drawing);
    if (pickerOpen()) {
        placePicker();
        // Escape and presses elsewhere close it; watched only while it is open.
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
    if (ToolButton* shape = toolButton(NodeType::shape))
        shape->update();
}

void ToolPalette::setDrawingActive(bool active)
{
    m_drawing = active;
    if (active)
        setPickerOpen(false);
    setVisible(!active);
}

QPointF ToolPalette::clickToAddPoint() const
{
    QWidget* window = m_window ? m_window.data() : parentWidget();
    const QPointF middle(window->width() / 2.0, window->height() / 2.0);
    const QPointF offset((m_random() * 2 - 1) * kRandomSpread, (m_random() * 2 - 1) * kRandomSpread);
    QWidget* surface = m_canvas.viewport();
    const QPointF local = surface->mapFromGlobal(window->mapToGlobal(middle + offset));
    return m_canvas.toCanvas(local);
}

void ToolPalette::addAtMiddle(NodeType kind, std::optional<DataPatch> data)
{
    const QPointF p = clickToAddPoint();
    AddNodeOptions options;
    options.data = std::move(data);
    m_store.addNode(m_store.state().currentBoardId, kind, {p.x(), p.y()}, options);
}

void ToolPalette::toolClicked(NodeType kind)
{
    if (kind == NodeType::shape) {
        setPickerOpen(!pickerOpen());
        return;
    }
    setPickerOpen(false);
    if (kind == NodeType::drawing) {
        Q_EMIT drawingRequested();
        return;
    }
    addAtMiddle(kind, std::nullopt);
}

void ToolPalette::cellClicked(const PickerCell& cell)
{
    addAtMiddle(cell.kind, cell.patch());
    setPickerOpen(false);
}

bool ToolPalette::dragOverTool(ToolButton* tool, const QMimeData* mime, const QPoint& pos)
{
    m_markerHide.stop();
    const QStringList types = mime->formats();
    const auto kind = kindDuringDrag(types);
    // Picker cells (with initial data) and kinds that are not tools do not reorder.
    if (hasInitialData(types) || !kind || !m_order.contains(*kind)) {
        setMarker(std::nullopt);
        return false;
    }
    const bool firstHalf = vertical() ? pos.y() < tool->height() / 2.0 : pos.x() < tool->width() / 2.0;
    setMarker(toolInsertion(m_order, *kind, tool->kind(), firstHalf));
    return m_marker.has_value();
}

void ToolPalette::dragLeftTool()
{
    // Entering the next tool within 60 ms keeps the marker without a flicker.
    m_markerHide.start();
}

void ToolPalette::dropOnTool(ToolButton* tool, const QMimeData* mime, const QPoint& pos)
{
    const bool moves = dragOverTool(tool, mime, pos);
    const std::optional<ToolInsertion> insertion = m_marker;
    m_markerHide.stop();
    setMarker(std::nullopt);
    if (!moves || !insertion)
        return;
    // The tools not offered keep their places in the saved order.
    QList<NodeType> all;
    for (const QString& name : m_settings.settings().toolbarOrder)
        if (const auto kind = nodeTypeFromName(name))
            all << *kind;
    const QList<NodeType> order = reorderTools(all, *kindDuringDrag(mime->formats()), *insertion);
    QStringList names;
    for (NodeType k : order)
        names << nodeTypeName(k);
    SettingsPatch patch;
    patch.toolbarOrder = names;
    m_settings.update(patch);
}

void ToolPalette::setMarker(std::optional<ToolInsertion> marker)
{
    if (marker == m_marker)
        return;
    m_marker = marker;
    for (ToolButton* b : std::as_const(m_buttons))
        b->update();
}

void ToolPalette::toolDragFinished()
{
    m_markerHide.stop();
    setMarker(std::nullopt);
}

void ToolPalette::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(panelRect());
    theme::paintShadow(p, box, theme::radius::palette, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::palette, theme::radius::palette);
}

bool ToolPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        place();
        return false;
    }
    if (!pickerOpen())
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Consumed, so nothing else answers this Escape.
        setPickerOpen(false);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w != this && !isAncestorOf(w) && w != m_picker && !m_picker->isAncestorOf(w))
            setPickerOpen(false);
    }
    return false;
}

} // namespace pinora
