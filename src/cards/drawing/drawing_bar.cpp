#include "cards/drawing/drawing_bar.h"

#include "canvas/icons.h"
#include "canvas/palette/tools.h"
#include "canvas/theme.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/menu/card_menu.h"
#include "cards/shell/toolbar_kit.h"
#include "document/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

constexpr int kIconSize = 18;
constexpr QSize kIconButton{36, 36};
constexpr int kTextHeight = 32;

int shadowMargin()
{
    return int(std::ceil(theme::shadowReach(theme::Shadow::Float)));
}

QString historyShortcut(bool shift)
{
    return shortcutText(shift ? Qt::CTRL | Qt::SHIFT | Qt::Key_Z : Qt::CTRL | Qt::Key_Z);
}

DrawingBarButton::IconPainter lineIconPainter(Icon icon)
{
    return [icon](QPainter& p, const QRectF& box, const QColor& color) { paintIcon(p, icon, box, color); };
}

} // namespace

// ---- DrawingBarButton --------------------------------------------------------------------------

DrawingBarButton::DrawingBarButton(const QString& label, IconPainter icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon))
{
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kIconButton);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

DrawingBarButton::DrawingBarButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::NoFocus);
    setFont(theme::uiFont(13, 500));
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
    setFixedSize(textWidth + 2 * 14, kTextHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void DrawingBarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QRectF box = QRectF(rect());
    const bool hover = isEnabled() && (underMouse() || isDown());
    switch (m_look) {
    case Look::Icon: {
        if (isChecked() || hover) {
            p.setPen(isChecked() ? QPen(theme::lineStrong, 1) : Qt::NoPen);
            p.setBrush(theme::cardTint);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
        }
        const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
        m_icon(p, icon, isChecked() ? theme::ink : theme::inkMuted);
        break;
    }
    case Look::Plain:
        p.setPen(QPen(theme::line, 1));
        p.setBrush(hover ? theme::cardTint : theme::card);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
        p.setPen(theme::ink);
        p.setFont(font());
        p.drawText(box, Qt::AlignCenter, text());
        break;
    case Look::Ink:
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? theme::ink.lighter(160) : theme::ink);
        p.drawRoundedRect(box, theme::radius::card, theme::radius::card);
        p.setPen(theme::card);
        p.setFont(font());
        p.drawText(box, Qt::AlignCenter, text());
        break;
    }
}

// ---- DrawingBar ----------------------------------------------------------------------------------

DrawingBar::DrawingBar(DrawingMode& mode, QWidget* window) : QWidget(window), m_mode(mode), m_window(window)
{
    setObjectName(QStringLiteral("drawingBar"));
    setAccessibleName(QStringLiteral("Drawing"));
    const int m = shadowMargin();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(m + kPadding, m + kPadding, m + kPadding, m + kPadding);
    row->setSpacing(kGap);
    row->setSizeConstraint(QLayout::SetFixedSize);

    m_pen = new DrawingBarButton(
        QStringLiteral("Pen"),
        [](QPainter& p, const QRectF& box, const QColor& color) {
            paintToolIcon(p, NodeType::drawing, box, color);
        },
        this);
    m_eraser = new DrawingBarButton(QStringLiteral("Eraser"), lineIconPainter(Icon::Eraser), this);
    m_pen->setCheckable(true);
    m_eraser->setCheckable(true);
    connect(m_pen, &QAbstractButton::clicked, this, [this] { m_mode.setTool(DrawingTool::pen); });
    connect(m_eraser, &QAbstractButton::clicked, this, [this] { m_mode.setTool(DrawingTool::eraser); });

    // Pen colour: the pen colours, then a custom colour from the system's colour well.
    m_colorPopover = new ToolbarPopover(QStringLiteral("Pen colour"), this);
    m_colorPopover->setPlacement(ToolbarPopover::Placement::Above);
    m_colorPopover->setFace([this](QPainter& p, const QRectF& box) {
        p.setPen(QPen(QColor(0, 0, 0, 0x1a), 1));
        p.setBrush(QColor(m_mode.color()));
        p.drawEllipse(box.center(), 8, 8);
    });
    auto* colorMenu = new QWidget;
    colorMenu->setFixedWidth(148);
    auto* colorColumn = new QVBoxLayout(colorMenu);
    colorColumn->setContentsMargins(0, 0, 0, 0);
    colorColumn->setSpacing(6);
    m_colors = new ColorChooser(penColors(), QStringLiteral("pen"), false, colorMenu);
    colorColumn->addWidget(m_colors);
    auto* customRow = new QHBoxLayout;
    customRow->setContentsMargins(4, 0, 0, 0);
    auto* customLabel = new QLabel(QStringLiteral("Custom colour…"), colorMenu);
    customLabel->setFont(theme::uiFont(12, 500));
    QPalette pal = customLabel->palette();
    pal.setColor(QPalette::WindowText, theme::inkMuted);
    customLabel->setPalette(pal);
    m_well = new ColorWell(QStringLiteral("Custom pen colour"), ColorWell::Face::Color,
                           ColorWell::Report::Live, colorMenu);
    customRow->addWidget(customLabel, 1);
    customRow->addWidget(m_well);
    colorColumn->addLayout(customRow);
    m_colorPopover->setContent(colorMenu);
    connect(m_colors, &ColorChooser::picked, this, [this](const std::optional<QString>& value) {
        if (value)
            m_mode.setColor(*value);
        m_colorPopover->close();
    });
    connect(m_well, &ColorWell::chosen, this, [this](const QString& color) { m_mode.setColor(color); });

    // Pen width: the width menu; the face's stroke grows with the width's place in the list.
    m_widthPopover = new ToolbarPopover(QStringLiteral("Pen width"), this);
    m_widthPopover->setPlacement(ToolbarPopover::Placement::Above);
    m_widthPopover->setFace([this](QPainter& p, const QRectF& box) {
        const auto widths = penWidths();
        const auto it = std::find(widths.begin(), widths.end(), m_mode.width());
        const double place = it == widths.end() ? 0 : double(it - widths.begin());
        const QRectF face(box.center().x() - kIconSize / 2.0, box.center().y() - kIconSize / 2.0, kIconSize,
                          kIconSize);
        paintWavyStroke(p, face, std::min(4.0, 1 + place), theme::inkMuted);
    });
    m_widths = new WidthMenu(penWidths());
    m_widthPopover->setContent(m_widths);
    connect(m_widths, &WidthMenu::picked, this, [this](double width) {
        m_mode.setWidth(width);
        m_widthPopover->close();
    });
    for (ToolbarPopover* popover : {m_colorPopover, m_widthPopover})
        popover->setFixedSize(kIconButton);

    m_undo = new DrawingBarButton(QStringLiteral("Undo"), lineIconPainter(Icon::Undo), this);
    m_undo->setToolTip(QStringLiteral("Undo (") + historyShortcut(false) + QLatin1Char(')'));
    m_redo = new DrawingBarButton(QStringLiteral("Redo"), lineIconPainter(Icon::Redo), this);
    m_redo->setToolTip(QStringLiteral("Redo (") + historyShortcut(true) + QLatin1Char(')'));
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_mode.undo(); });
    connect(m_redo, &QAbstractButton::clicked, this, [this] { m_mode.redo(); });

    m_cancel = new DrawingBarButton(QStringLiteral("Cancel"), DrawingBarButton::Look::Plain, this);
    m_save = new DrawingBarButton(QStringLiteral("Save"), DrawingBarButton::Look::Ink, this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_mode.cancel(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_mode.save(); });

    row->addWidget(m_pen);
    row->addWidget(m_eraser);
    row->addWidget(new ToolbarSeparator(this));
    row->addWidget(m_colorPopover);
    row->addWidget(m_widthPopover);
    row->addWidget(new ToolbarSeparator(this));
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    row->addWidget(new ToolbarSeparator(this));
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    for (int i = 0; i < row->count(); ++i)
        row->setAlignment(row->itemAt(i)->widget(), Qt::AlignVCenter);

    connect(&mode, &DrawingMode::activeChanged, this, &DrawingBar::follow);
    connect(&mode, &DrawingMode::strokesChanged, this, &DrawingBar::follow);
    connect(&mode, &DrawingMode::penChanged, this, &DrawingBar::follow);
    window->installEventFilter(this);
    follow();
}

void DrawingBar::follow()
{
    const bool active = m_mode.active();
    if (!active) {
        m_colorPopover->close();
        m_widthPopover->close();
    }
    m_pen->setChecked(m_mode.tool() == DrawingTool::pen);
    m_eraser->setChecked(m_mode.tool() == DrawingTool::eraser);
    m_colors->setValue(m_mode.color());
    m_well->setColor(QColor(m_mode.color()));
    m_widths->setValue(m_mode.width());
    m_undo->setEnabled(m_mode.canUndo());
    m_redo->setEnabled(m_mode.canRedo());
    m_save->setEnabled(m_mode.canSave());
    m_colorPopover->update();
    m_widthPopover->update();
    update();
    if (active) {
        adjustSize();
        place();
        raise();
    }
    setVisible(active);
}

bool DrawingBar::popoverOpen() const
{
    return m_colorPopover->isOpen() || m_widthPopover->isOpen();
}

bool DrawingBar::owns(const QWidget* widget) const
{
    // Popover menus are windows of their own, so the parent chain is walked across popups (but
    // not across dialogs, which keep their keys).
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
        if (w->isWindow() && w->windowType() != Qt::Popup)
            return false;
    }
    return false;
}

QRect DrawingBar::panelRect() const
{
    const int m = shadowMargin();
    return rect().adjusted(m, m, -m, -m);
}

void DrawingBar::place()
{
    if (!m_window)
        return;
    const QRect panel = panelRect();
    const QPoint at((m_window->width() - panel.width()) / 2, m_window->height() - kEdge - panel.height());
    move(at - panel.topLeft());
}

void DrawingBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = panelRect();
    theme::paintShadow(p, box, theme::radius::palette, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::palette, theme::radius::palette);
}

void DrawingBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

bool DrawingBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace pinora
