#include "cards/shell/toolbar_kit.h"

#include "canvas/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pinora {

namespace {
constexpr int kToolbarShadow = 20; // room around the bar for the float shadow

QString formatSize(double v)
{
    return QString::number(v, 'g', 6);
}

// A menu window that draws the popover box: rounded 8 px, line border, float shadow.
class PopoverMenu : public QWidget {
public:
    explicit PopoverMenu(QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kToolbarShadow + 6, kToolbarShadow + 6, kToolbarShadow + 6,
                                   kToolbarShadow + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box =
            QRectF(rect()).adjusted(kToolbarShadow, kToolbarShadow, -kToolbarShadow, -kToolbarShadow);
        theme::paintShadow(p, box, theme::radius::card, theme::Shadow::Float);
        p.setPen(QPen(theme::line, 1));
        p.setBrush(theme::card);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            hide(); // the Escape stops here
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

// ---- CardToolbar --------------------------------------------------------------------------------

CardToolbar::CardToolbar(const QString& label, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(label);
    setObjectName(label);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setContentsMargins(kToolbarShadow, kToolbarShadow, kToolbarShadow, kToolbarShadow);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4 + 1, 4 + 1, 4 + 1, 4 + 1);
    m_row->setSpacing(2);
    m_row->setSizeConstraint(QLayout::SetFixedSize);
}

void CardToolbar::add(QWidget* control)
{
    m_row->addWidget(control);
}

void CardToolbar::addSeparator()
{
    m_row->addWidget(new ToolbarSeparator(this));
}

void CardToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = contentsRect();
    theme::paintShadow(p, box, theme::radius::card, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
}

void CardToolbar::mousePressEvent(QMouseEvent* event)
{
    // The shadow margin is not part of the bar: presses there reach the canvas below.
    if (!contentsRect().contains(event->position().toPoint()))
        event->ignore();
    else
        event->accept();
}

// ---- ToolbarButton -----------------------------------------------------------------------------

ToolbarButton::ToolbarButton(const QString& label, QWidget* parent) : QToolButton(parent)
{
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(28, 28);
    setIconSize(QSize(14, 14));
    setCursor(Qt::PointingHandCursor);
}

ToolbarButton::ToolbarButton(const QString& label, Icon icon, QWidget* parent) : ToolbarButton(label, parent)
{
    setIcon(lineIcon(icon, theme::inkMuted, 14));
}

void ToolbarButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    setCheckable(true);
    setChecked(active);
    update();
}

void ToolbarButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QToolButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QToolButton::leaveEvent(event);
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QRectF box = QRectF(rect());
    if (m_active || (isEnabled() && (m_hover || isDown()))) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(box, theme::radius::button, theme::radius::button);
    }
    const QSize is = iconSize();
    const QRectF iconBox(box.center().x() - is.width() / 2.0, box.center().y() - is.height() / 2.0,
                         is.width(), is.height());
    if (!icon().isNull()) {
        // Active buttons draw their icon in ink; the rest in muted ink.
        QPixmap pm = icon().pixmap(is, devicePixelRatioF(), QIcon::Normal);
        if (m_active) {
            QPainter tint(&pm);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pm.rect(), theme::ink);
        }
        p.drawPixmap(iconBox.topLeft(), pm);
    } else if (!text().isEmpty()) {
        p.setPen(m_active ? theme::ink : theme::inkMuted);
        p.setFont(font());
        p.drawText(box, Qt::AlignCenter, text());
    }
}

// ---- ToolbarSeparator -------------------------------------------------------------------------------

ToolbarSeparator::ToolbarSeparator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(1 + 2 * 4 - 4, 28); // 4 px each side, 2 px of which the row gap gives
}

void ToolbarSeparator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF((width() - 1) / 2.0, (height() - 16) / 2.0, 1, 16), theme::line);
}

// ---- ToolbarPopover ------------------------------------------------------------------------------------

ToolbarPopover::ToolbarPopover(const QString& label, QWidget* parent)
    : QToolButton(parent), m_menu(new PopoverMenu(this))
{
    setToolTip(label);
    setAccessibleName(label);
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(28);
    setMinimumWidth(28);
    setFont(theme::uiFont(12, 500));
    setCursor(Qt::PointingHandCursor);
    m_menu->setAccessibleName(label);
    m_menu->installEventFilter(this);
    connect(this, &QToolButton::clicked, this, [this] { isOpen() ? close() : open(); });
}

void ToolbarPopover::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    m_menu->layout()->addWidget(content);
}

void ToolbarPopover::setFace(FacePainter face)
{
    m_face = std::move(face);
    setFixedWidth(28);
    update();
}

void ToolbarPopover::open()
{
    if (isOpen())
        return;
    m_menu->adjustSize();
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const int inset = kToolbarShadow;
    QPoint at(button.left() - inset, button.bottom() + 1 + 6 - inset);
    if (m_placement == Placement::Above)
        at.setY(button.top() - 6 - m_menu->height() + inset);
    m_menu->move(at);
    m_menu->show();
    setDown(true);
    Q_EMIT openChanged(true);
}

void ToolbarPopover::close()
{
    if (!isOpen())
        return;
    m_menu->hide();
}

bool ToolbarPopover::isOpen() const
{
    return m_menu->isVisible();
}

bool ToolbarPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && event->type() == QEvent::Hide) {
        setDown(false);
        Q_EMIT openChanged(false);
    }
    return QToolButton::eventFilter(watched, event);
}

void ToolbarPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (isOpen() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(box, theme::radius::button, theme::radius::button);
    }
    if (m_face) {
        m_face(p, box);
        return;
    }
    p.setPen(theme::inkMuted);
    p.setFont(font());
    p.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignCenter, text());
}

// ---- ColorSwatch ---------------------------------------------------------------------------------------

ColorSwatch::ColorSwatch(const NamedColor& color, const QString& role, QWidget* parent)
    : QToolButton(parent), m_color(color)
{
    const QString name = QString::fromLatin1(color.name);
    setToolTip(name);
    setAccessibleName(name + QLatin1Char(' ') + role);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(QRectF(rect()), theme::radius::button, theme::radius::button);
    }
    p.setPen(QPen(QColor(0, 0, 0, 0x1a), 1));
    p.setBrush(QColor(QString::fromLatin1(m_color.value)));
    p.drawEllipse(c, 7.5, 7.5);
    if (isChecked()) {
        p.setPen(QPen(theme::accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 8 + 2 + 1, 8 + 2 + 1);
    }
}

// ---- ColorChooser ----------------------------------------------------------------------------------------

ColorChooser::ColorChooser(std::span<const NamedColor> colors, const QString& role, bool withNone,
                           QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(148);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const int perRow = (148 + 2) / (28 + 2);
    int i = 0;
    if (withNone) {
        m_none = new ToolbarButton(QStringLiteral("No ") + role, Icon::CrossedCircle, this);
        m_none->setIcon(lineIcon(Icon::CrossedCircle, theme::danger, 14));
        grid->addWidget(m_none, 0, 0);
        connect(m_none, &QToolButton::clicked, this, [this] { Q_EMIT picked(std::nullopt); });
        ++i;
    }
    for (const NamedColor& c : colors) {
        auto* s = new ColorSwatch(c, role, this);
        grid->addWidget(s, i / perRow, i % perRow);
        m_swatches << s;
        const QString value = QString::fromLatin1(c.value);
        connect(s, &QToolButton::clicked, this, [this, value] { Q_EMIT picked(value); });
        ++i;
    }
}

void ColorChooser::setValue(const std::optional<QString>& value)
{
    if (m_none)
        m_none->setActive(!value.has_value());
    const QString lower = value ? value->toLower() : QString();
    for (ColorSwatch* s : std::as_const(m_swatches))
        s->setChecked(value && s->value() == lower);
}

void ColorChooser::setNoneEnabled(bool enabled)
{
    if (m_none)
        m_none->setEnabled(enabled);
}

// ---- FontSizeStepper --------------------------------------------------------------------------------------

FontSizeStepper::FontSizeStepper(std::span<const double> steps, QWidget* parent)
    : QWidget(parent), m_steps(steps),
      m_smaller(new ToolbarButton(QStringLiteral("Smaller text"), Icon::TextSmaller, this)),
      m_readout(new QLabel(this)),
      m_larger(new ToolbarButton(QStringLiteral("Larger text"), Icon::TextLarger, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_smaller);
    row->addWidget(m_readout);
    row->addWidget(m_larger);
    m_readout->setFixedWidth(28);
    m_readout->setAlignment(Qt::AlignCenter);
    m_readout->setFont(theme::uiFont(12, 500));
    QPalette pal = m_readout->palette();
    pal.setColor(QPalette::WindowText, theme::ink);
    m_readout->setPalette(pal);
    m_readout->setAccessibleName(QStringLiteral("Text size"));
    connect(m_smaller, &QToolButton::clicked, this, [this] { step(StepDirection::Down); });
    connect(m_larger, &QToolButton::clicked, this, [this] { step(StepDirection::Up); });
    setValue(steps.empty() ? 0 : steps.front());
}

void FontSizeStepper::setValue(double value)
{
    m_value = value;
    m_readout->setText(formatSize(value));
    m_smaller->setEnabled(!m_steps.empty() && value > m_steps.front());
    m_larger->setEnabled(!m_steps.empty() && value < m_steps.back());
    // Announced politely as the size changes.
    QAccessibleValueChangeEvent event(m_readout, value);
    QAccessible::updateAccessibility(&event);
}

void FontSizeStepper::step(StepDirection direction)
{
    const double next = stepFontSize(m_value, direction, m_steps);
    if (next == m_value)
        return;
    setValue(next);
    Q_EMIT stepped(next);
}

} // namespace pinora
