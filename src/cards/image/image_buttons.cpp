#include "cards/image/image_buttons.h"

#include "canvas/theme.h"
#include "cards/image/image_icons.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pinora {

namespace {
constexpr double kChooseIcon = 14;
constexpr double kChooseGap = 6;
constexpr double kChoosePadX = 12;
constexpr double kChooseHeight = 32;
} // namespace

// ---- ChooseImageButton ----------------------------------------------------------------------

ChooseImageButton::ChooseImageButton(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("Choose image"));
    setAccessibleName(QStringLiteral("Choose image"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::uiFont(13, 500));
    resize(sizeHint());
}

void ChooseImageButton::setAdding(bool adding)
{
    setEnabled(!adding);
    setText(adding ? QStringLiteral("Adding…") : QStringLiteral("Choose image"));
    resize(sizeHint());
    update();
}

QSize ChooseImageButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Wide enough for either label, so the button does not jump while a picture is added.
    const double text = std::max(fm.horizontalAdvance(QStringLiteral("Choose image")),
                                 fm.horizontalAdvance(QStringLiteral("Adding…")));
    const double w = kChoosePadX * 2 + kChooseIcon + kChooseGap + std::ceil(text);
    return QSize(int(w) + 2 * kShadowRoom, int(kChooseHeight) + 2 * kShadowRoom);
}

void ChooseImageButton::paintEvent(QPaintEvent*)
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
    const double content = kChooseIcon + kChooseGap + fm.horizontalAdvance(text());
    const double left = box.center().x() - content / 2;
    paintImageIcon(p, ImageIcon::Picture,
                   QRectF(left, box.center().y() - kChooseIcon / 2, kChooseIcon, kChooseIcon), theme::ink);
    p.setPen(theme::ink);
    p.setFont(font());
    p.drawText(QRectF(left + kChooseIcon + kChooseGap, box.top(), box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- RevealButton -----------------------------------------------------------------------------

RevealButton::RevealButton(QWidget* parent) : QToolButton(parent)
{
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
    paintImageIcon(p, ImageIcon::EyeOff,
                   QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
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
