/*
 * Custom settings controls: radio groups drawn as colour swatches or label segments, a checkbox
 * drawn as a tick box, a status line, and builders for styled buttons, progress bars, progress
 * rows and hint labels. A RadioOption hands its clicks and its arrow, Home and End keys to its
 * RadioGroup, which unchecks the other options in choose, emits chosen, and moves the single tab
 * stop to the checked option. Options are not auto-exclusive, so exclusivity lives only in the
 * group. The group sets its options' geometry itself in place and paints the segmented frame
 * behind them. An accessibility factory, registered once when the first option, group or status
 * line is built, gives options a radio-button role, groups a grouping role and the status line a
 * status-bar role whose name is its text.
 */
#include "app/settings_controls.h"

#include "canvas/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

namespace pinora {

namespace {

// Room around a segmented control for its card shadow.
constexpr int kShadowMargin = 3;
// Horizontal padding on each side of a segment's label.
constexpr int kSegmentPadding = 12;

// Presents a RadioGroup to assistive tools as a grouping of its options.
class GroupAccessible : public QAccessibleWidget {
public:
    explicit GroupAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
};

// The status line speaks as a status: its name is its text.
class StatusAccessible : public QAccessibleWidget {
public:
    explicit StatusAccessible(QLabel* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// An option is a radio button whatever its look, checked when chosen; pressing chooses it.
class OptionAccessible : public QAccessibleWidget {
public:
    explicit OptionAccessible(RadioOption* w) : QAccessibleWidget(w, QAccessible::RadioButton) {}
    RadioOption* option() const { return static_cast<RadioOption*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        // Without an accessible name the visible text is the name; swatches set a name, segments
        // rely on their label.
        if (t == QAccessible::Name && option()->accessibleName().isEmpty())
            return option()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // Reported as checkable in every case, with checked following the button.
        s.checked = option()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action is offered only while enabled, and doAction checks the same before
        // clicking.
        if (option()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && option()->isEnabled())
            option()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt passes the class name as key; the cast confirms the type, and nullptr leaves other objects to
// Qt's default interfaces.
QAccessibleInterface* controlsFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::SwatchOption") || key == QLatin1String("pinora::SegmentOption"))
        if (auto* w = qobject_cast<RadioOption*>(object))
            return new OptionAccessible(w);
    if (key == QLatin1String("pinora::RadioGroup"))
        if (auto* w = qobject_cast<RadioGroup*>(object))
            return new GroupAccessible(w);
    if (key == QLatin1String("pinora::StatusLine"))
        if (auto* w = qobject_cast<StatusLine*>(object))
            return new StatusAccessible(w);
    return nullptr;
}

void installControlsAccessibility()
{
    // The static's initialiser runs once per process, so every control can call this and the
    // factory is registered only once.
    static const bool installed = [] {
        QAccessible::installFactory(controlsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QPainterPath roundedPath(const QRectF& box, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

} // namespace

// ---- Options ------------------------------------------------------------------------------------

RadioOption::RadioOption(const QString& value, RadioGroup* group)
    : QRadioButton(group), m_group(group), m_value(value)
{
    installControlsAccessibility();
    // Auto-exclusivity is off so the base class does not uncheck siblings on its own; the group's
    // choose does that and emits chosen.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Every click, by mouse or by the accessible press, goes through the group.
    connect(this, &QAbstractButton::clicked, this, [this] { m_group->choose(this); });
}

void RadioOption::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Arrows, Home and End step within the group unless Ctrl, Alt or Meta is held; then they
        // reach the base handler.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            m_group->step(this, event->key());
            return;
        }
        break;
    default:
        break;
    }
    QRadioButton::keyPressEvent(event);
}

void RadioOption::enterEvent(QEnterEvent* event)
{
    // The hover flag only feeds painting, so each change asks for a repaint.
    m_hovered = true;
    update();
    QRadioButton::enterEvent(event);
}

void RadioOption::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QRadioButton::leaveEvent(event);
}

SwatchOption::SwatchOption(const QString& name, const QString& value, RadioGroup* group)
    : RadioOption(value, group)
{
    setAccessibleName(name);
    setToolTip(name);
    resize(sizeHint());
}

QSize SwatchOption::sizeHint() const
{
    // A square with kReach on every side around the swatch for its ring.
    return {kDiameter + 2 * kReach, kDiameter + 2 * kReach};
}

QRectF SwatchOption::swatchRect() const
{
    return QRectF(kReach, kReach, kDiameter, kDiameter);
}

bool SwatchOption::hitButton(const QPoint& pos) const
{
    // Round hit area: a press counts within the swatch radius plus the ring gap from the centre,
    // so the square's corners do not.
    const QPointF d = QPointF(pos) - swatchRect().center();
    const double r = kDiameter / 2.0 + kRingGap;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void SwatchOption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = swatchRect();
    // A ring 2 px wide whose inner edge lies 2 px off the swatch.
    const QRectF ring = box.adjusted(-kRingGap - kRing / 2.0, -kRingGap - kRing / 2.0, kRingGap + kRing / 2.0,
                                     kRingGap + kRing / 2.0);
    QColor ringColor;
    // Checked draws the accent ring; unchecked draws a half-accent ring with focus, lineStrong
    // when only hovered, and nothing otherwise (the colour stays invalid).
    if (isChecked())
        ringColor = theme::accent;
    else if (hovered() || hasFocus())
        ringColor = hasFocus() ? theme::withAlpha(theme::accent, 0.5) : theme::lineStrong;
    if (ringColor.isValid()) {
        p.setPen(QPen(ringColor, kRing));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
    }
    p.setPen(QPen(theme::lineStrong, 1));
    // The option's value is read as the fill colour.
    p.setBrush(QColor(value()));
    // The half-pixel inset puts the 1-px outline on whole pixels.
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

SegmentOption::SegmentOption(const QString& label, const QString& value, RadioGroup* group)
    : RadioOption(value, group)
{
    setText(label);
    setFont(theme::uiFont(12, 500));
}

QSize SegmentOption::sizeHint() const
{
    // Label advance plus kSegmentPadding on each side; the height leaves 1 px top and bottom for
    // the group frame's border.
    const int advance = fontMetrics().horizontalAdvance(text());
    return {advance + 2 * kSegmentPadding, RadioGroup::kSegmentHeight - 2};
}

void SegmentOption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The group's rounded inside, in our coordinates, keeps the end segments' tint in its corners.
    const QRectF inside = QRectF(mapFromParent(QPoint(kShadowMargin + 1, kShadowMargin + 1)),
                                 QSizeF(parentWidget()->width() - 2 * kShadowMargin - 2,
                                        parentWidget()->height() - 2 * kShadowMargin - 2));
    // One pixel less than the card radius, so the tint stays inside the frame's border.
    p.setClipPath(roundedPath(inside, theme::radius::card - 1));
    if (isChecked() || hovered())
        p.fillRect(rect(), theme::cardTint);
    if (hasFocus()) {
        p.setPen(QPen(theme::accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), theme::radius::button,
                          theme::radius::button);
    }
    p.setPen(isChecked() ? theme::ink : theme::inkMuted);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Group ---------------------------------------------------------------------------------------

RadioGroup::RadioGroup(const QString& name, Look look, QWidget* parent) : QWidget(parent), m_look(look)
{
    installControlsAccessibility();
    setAccessibleName(name);
}

SwatchOption* RadioGroup::addSwatch(const QString& name, const QString& value)
{
    auto* option = new SwatchOption(name, value, this);
    add(option);
    return option;
}

SegmentOption* RadioGroup::addSegment(const QString& label, const QString& value)
{
    auto* option = new SegmentOption(label, value, this);
    add(option);
    return option;
}

// Each added option resets the tab stop, places all options and tells the layout the size hint
// changed.
void RadioGroup::add(RadioOption* option)
{
    m_options << option;
    fixTabStop();
    place();
    updateGeometry();
}

// The first option with that value, or nullptr.
RadioOption* RadioGroup::option(const QString& value) const
{
    for (RadioOption* o : m_options)
        if (o->value() == value)
            return o;
    return nullptr;
}

// Checks every option whose value matches without emitting chosen; an unknown value leaves none
// checked and the tab stop falls to the first option.
void RadioGroup::setValue(const QString& value)
{
    for (RadioOption* o : m_options)
        o->setChecked(o->value() == value);
    fixTabStop();
    update();
}

QString RadioGroup::value() const
{
    for (RadioOption* o : m_options)
        if (o->isChecked())
            return o->value();
    return {};
}

// chosen is emitted on every call, also when the option was already checked.
void RadioGroup::choose(RadioOption* option)
{
    for (RadioOption* o : m_options)
        if (o != option)
            o->setChecked(false);
    option->setChecked(true);
    fixTabStop();
    update();
    Q_EMIT chosen(option->value());
}

void RadioGroup::step(RadioOption* from, int key)
{
    // An option not in this group does nothing.
    const qsizetype at = m_options.indexOf(from);
    if (at < 0 || m_options.isEmpty())
        return;
    qsizetype next = at;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Wraps around: with 3 options, Left on index 0 gives (0 + 3 - 1) % 3 = 2, the last.
        next = (at + m_options.size() - 1) % m_options.size();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        next = (at + 1) % m_options.size();
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = m_options.size() - 1;
        break;
    default:
        return;
    }
    RadioOption* target = m_options[next];
    // Focus moves with the choice, so arrow keys shift selection and focus together.
    target->setFocus(Qt::TabFocusReason);
    choose(target);
}

// Only one option sits in the tab chain: the checked one (the last checked if several), or the
// first when none; the rest take focus only by click.
void RadioGroup::fixTabStop()
{
    RadioOption* stop = nullptr;
    for (RadioOption* o : m_options)
        if (o->isChecked())
            stop = o;
    if (!stop && !m_options.isEmpty())
        stop = m_options.first();
    for (RadioOption* o : m_options)
        o->setFocusPolicy(o == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

QSize RadioGroup::sizeHint() const
{
    if (m_options.isEmpty())
        return {0, 0};
    if (m_look == Look::Swatches) {
        const int n = int(m_options.size());
        const int reach = SwatchOption::kReach;
        // Swatches step by diameter plus gap, and the two outer ring margins complete the width,
        // matching place.
        return {n * SwatchOption::kDiameter + (n - 1) * kSwatchGap + 2 * reach,
                SwatchOption::kDiameter + 2 * reach};
    }
    // The 2 is the frame's 1-px border on each side; the shadow margin is added around the whole.
    int width = 2;
    for (RadioOption* o : m_options)
        width += o->sizeHint().width();
    return {width + 2 * kShadowMargin, kSegmentHeight + 2 * kShadowMargin};
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void RadioGroup::place()
{
    if (m_look == Look::Swatches) {
        // Each swatch carries room for its ring, so neighbours overlap by that much.
        int x = 0;
        for (RadioOption* o : m_options) {
            o->setGeometry(x, 0, o->sizeHint().width(), o->sizeHint().height());
            // Stepping by diameter plus gap instead of widget width lets each widget's ring room
            // overlap its neighbour.
            x += SwatchOption::kDiameter + kSwatchGap;
        }
        return;
    }
    // Segments start inside the shadow margin and the 1-px border and sit edge to edge.
    int x = kShadowMargin + 1;
    for (RadioOption* o : m_options) {
        o->setGeometry(x, kShadowMargin + 1, o->sizeHint().width(), kSegmentHeight - 2);
        x += o->sizeHint().width();
    }
}

void RadioGroup::paintEvent(QPaintEvent*)
{
    // Swatch groups paint no frame of their own.
    if (m_look != Look::Segments)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame =
        QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    theme::paintShadow(p, frame, theme::radius::card, theme::Shadow::Card);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    // The half-pixel inset keeps the 1-px border crisp; the radius shrinks by the same half pixel.
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card - 0.5,
                      theme::radius::card - 0.5);
}

// ---- Switch, status line, buttons --------------------------------------------------------------

SwitchBox::SwitchBox(const QString& name, QWidget* parent) : QCheckBox(parent)
{
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SwitchBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box keeps its size kBox and is centred whatever the widget's size.
    const QRectF box((width() - kBox) / 2.0, (height() - kBox) / 2.0, kBox, kBox);
    if (hasFocus()) {
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.5), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent);
        p.drawRoundedRect(box, 3, 3);
        QPen tick(Qt::white, 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        p.drawPolyline(QPolygonF({box.topLeft() + QPointF(4, 8.5), box.topLeft() + QPointF(7, 11.5),
                                  box.topLeft() + QPointF(12, 5)}));
    } else {
        p.setPen(QPen(theme::lineStrong, 1));
        p.setBrush(theme::card);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

StatusLine::StatusLine(QWidget* parent) : WrappedLabel({}, parent)
{
    installControlsAccessibility();
    setFont(theme::uiFont(12));
    // Hidden until a non-empty status arrives.
    setStyleSheet(QStringLiteral("color:#5c5c5c"));
    hide();
}

void StatusLine::setStatus(const QString& status)
{
    // Unchanged text sends no signal and no accessibility event.
    if (status == text())
        return;
    setText(status);
    // An empty status hides the line.
    setVisible(!status.isEmpty());
    // NameChanged fits because StatusAccessible reports the text as the name, so readers announce
    // the new status.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    Q_EMIT statusChanged(status);
}

QPushButton* dialogButton(const QString& text, ButtonLook look, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(theme::uiFont(13, 500));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setFixedHeight(32);
    // With auto-default off, the button does not become the dialog's default just by taking focus.
    b->setAutoDefault(false);
    if (look == ButtonLook::Accent)
        b->setStyleSheet(
            QStringLiteral("QPushButton{border:1px solid #7c6cf6;border-radius:8px;padding:0 "
                           "12px;color:#ffffff;background:#7c6cf6}"
                           "QPushButton:hover{background:#6d5cf0;border-color:#6d5cf0}"
                           "QPushButton:focus{border:2px solid #5b4ae0}"
                           "QPushButton:disabled{color:#9b9b9b;background:#f1f1f1;border-color:#f1f1f1}"));
    else
        b->setStyleSheet(
            QStringLiteral("QPushButton{border:1px solid #e2e2e2;border-radius:8px;padding:0 "
                           "12px;color:#111111;background:#ffffff}"
                           "QPushButton:hover{background:#f1f1f1}"
                           "QPushButton:focus{border:2px solid #7c6cf6}"
                           "QPushButton:disabled{color:#9b9b9b;background:#ffffff;border-color:#e2e2e2}"));
    return b;
}

QProgressBar* progressBar(const QString& name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setAccessibleName(name);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:2px;background:#f1f1f1}"
                                      "QProgressBar::chunk{border-radius:2px;background:#7c6cf6}"));
    // Bars start hidden; ProgressRow shows its own bar and hides the whole row instead.
    bar->hide();
    return bar;
}

ProgressRow::ProgressRow(const QString& barName, const QString& cancelName, const QString& cancelTip,
                         QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_bar = progressBar(barName, this);
    m_bar->show();
    m_cancel = dialogButton(QStringLiteral("Cancel"), ButtonLook::Plain, this);
    m_cancel->setAccessibleName(cancelName);
    m_cancel->setToolTip(cancelTip);
    row->addWidget(m_bar, 1);
    row->addWidget(m_cancel);
    // Showing the row later reveals bar and Cancel button together.
    hide();
}

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    auto* label = new WrappedLabel(text, parent);
    label->setFont(theme::uiFont(12));
    label->setStyleSheet(QStringLiteral("color:#5c5c5c"));
    return label;
}

} // namespace pinora
