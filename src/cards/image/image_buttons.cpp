#include "cards/image/image_buttons.h"

#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QAccessibleObject>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QHash>
#include <QPainter>
#include <QWindow>

namespace pinora {

namespace {

// A button on an image or file card ("Choose image", "Choose file", the reveal button) as assistive
// technology sees it: a part of the card, placed where the button is on the screen, pressed by its press
// action.
class CardButtonAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit CardButtonAccessible(QAbstractButton* button) : QAccessibleObject(button) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
    QGraphicsProxyWidget* proxy() const { return button() ? button()->graphicsProxyWidget() : nullptr; }
    QGraphicsView* view() const
    {
        const QGraphicsProxyWidget* p = proxy();
        return p && p->scene() && !p->scene()->views().isEmpty() ? p->scene()->views().first() : nullptr;
    }

    QWindow* window() const override
    {
        const QGraphicsView* v = view();
        return v && v->window() ? v->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        QGraphicsProxyWidget* p = proxy();
        QGraphicsObject* card = p && p->parentItem() ? p->parentItem()->toGraphicsObject() : nullptr;
        return card ? QAccessible::queryAccessibleInterface(card) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override
    {
        if (!button())
            return {};
        if (t == QAccessible::Name)
            return button()->accessibleName();
        if (t == QAccessible::Description)
            return button()->toolTip();
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!button() || !proxy()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !proxy()->isVisible();
        s.disabled = !button()->isEnabled();
        return s;
    }
    QRect rect() const override
    {
        const QGraphicsView* v = view();
        if (!v)
            return {};
        const QRect onView = v->viewportTransform().mapRect(proxy()->sceneBoundingRect()).toRect();
        return QRect(v->viewport()->mapToGlobal(onView.topLeft()), onView.size());
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QStringList actionNames() const override
    {
        return button() && button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && button() && button()->isEnabled())
            button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* cardButtonFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::ChooseButton") || key == QLatin1String("pinora::RevealButton"))
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return new CardButtonAccessible(button);
    return nullptr;
}

void installCardButtonAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(cardButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

constexpr double kChooseGap = 6;
constexpr double kChoosePadX = 12;
constexpr double kChooseHeight = 32;
} // namespace

// ---- ChooseButton ---------------------------------------------------------------------------

ChooseButton::ChooseButton(const QString& label, Icon icon, double iconSize, QWidget* parent)
    : QToolButton(parent), m_label(label), m_icon(icon), m_iconSize(iconSize)
{
    installCardButtonAccessibility();
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::uiFont(13, 500));
    resize(sizeHint());
}

void ChooseButton::setAdding(bool adding)
{
    setEnabled(!adding);
    setText(adding ? QStringLiteral("Adding…") : m_label);
    resize(sizeHint());
    update();
}

QSize ChooseButton::sizeHint() const
{
    // Wide enough for either label, so the button does not jump while the content is added.
    // Every image and file card has one of these buttons, shown or not: each label is measured once.
    static QHash<QString, double> widths;
    const QString key = m_label + QLatin1Char('\n') + font().key();
    auto known = widths.constFind(key);
    if (known == widths.cend()) {
        const QFontMetricsF fm(font());
        known = widths.insert(
            key, std::max(fm.horizontalAdvance(m_label), fm.horizontalAdvance(QStringLiteral("Adding…"))));
    }
    const double text = *known;
    const double w = kChoosePadX * 2 + m_iconSize + kChooseGap + std::ceil(text);
    return QSize(int(w) + 2 * kShadowRoom, int(kChooseHeight) + 2 * kShadowRoom);
}

void ChooseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    if (!isEnabled())
        p.setOpacity(0.6);
    const bool hover = isEnabled() && underMouse();
    theme::paintShadow(p, box, theme::radius::card, hover ? theme::Shadow::CardHover : theme::Shadow::Card);
    p.setPen(QPen(hover ? theme::lineStrong : theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card - 0.5,
                      theme::radius::card - 0.5);
    const QFontMetricsF fm(font());
    const double content = m_iconSize + kChooseGap + fm.horizontalAdvance(text());
    const double left = box.center().x() - content / 2;
    paintIcon(p, m_icon, QRectF(left, box.center().y() - m_iconSize / 2, m_iconSize, m_iconSize), theme::ink);
    p.setPen(theme::ink);
    p.setFont(font());
    p.drawText(QRectF(left + m_iconSize + kChooseGap, box.top(), box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- RevealButton -----------------------------------------------------------------------------

RevealButton::RevealButton(QWidget* parent) : QToolButton(parent)
{
    installCardButtonAccessibility();
    setAccessibleName(QStringLiteral("Hidden picture. Click to show"));
    setToolTip(QStringLiteral("Hidden. Click to show"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kDiameter + 2 * kShadowRoom, kDiameter + 2 * kShadowRoom);
}

void RevealButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(kShadowRoom, kShadowRoom, kDiameter, kDiameter);
    theme::paintShadow(p, box, kDiameter / 2.0,
                       underMouse() ? theme::Shadow::CardHover : theme::Shadow::Card);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const double icon = 15;
    paintIcon(p, Icon::EyeOff, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
              theme::inkMuted);
}

// ---- CropTextButton ---------------------------------------------------------------------------

CropTextButton::CropTextButton(const QString& label, bool filled, QWidget* parent)
    : QToolButton(parent), m_filled(filled)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::uiFont(12, 500));
    setFixedSize(sizeHint());
}

QSize CropTextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 2 * 10, 28);
}

void CropTextButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QToolButton::enterEvent(event);
}

void CropTextButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QToolButton::leaveEvent(event);
}

void CropTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QColor fill = Qt::transparent;
    if (m_filled)
        fill = theme::ink;
    else if (m_hover || isDown())
        fill = theme::cardTint;
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, theme::radius::button, theme::radius::button);
    }
    p.setPen(m_filled ? theme::card : theme::ink);
    p.setFont(font());
    p.drawText(box, Qt::AlignCenter, text());
}

} // namespace pinora
