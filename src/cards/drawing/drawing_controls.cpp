#include "cards/drawing/drawing_controls.h"

#include "canvas/theme.h"
#include "support/numbers.h"

#include <QColorDialog>
#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace pinora {

MenuOption::MenuOption(const QString& label, Figure figure, QWidget* parent)
    : QAbstractButton(parent), m_figure(std::move(figure))
{
    setToolTip(label);
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(64, 28);
    setCursor(Qt::PointingHandCursor);
}

void MenuOption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(QRectF(rect()), theme::radius::button, theme::radius::button);
    }
    m_figure(p, QRectF(rect()), isChecked() ? theme::ink : theme::inkMuted);
}

void paintWavyStroke(QPainter& p, const QRectF& box, double strokeWidth, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double w = box.width(), h = box.height();
    QPainterPath wave;
    wave.moveTo(box.left() + w * 0.1, box.top() + h * 0.6);
    wave.cubicTo(box.left() + w * 0.3, box.top() + h * 0.1, box.left() + w * 0.45, box.top() + h * 0.15,
                 box.left() + w * 0.5, box.top() + h * 0.5);
    wave.cubicTo(box.left() + w * 0.55, box.top() + h * 0.85, box.left() + w * 0.7, box.top() + h * 0.9,
                 box.left() + w * 0.9, box.top() + h * 0.4);
    p.drawPath(wave);
    p.restore();
}

// ---- ColorWell ------------------------------------------------------------------------------

ColorWell::ColorWell(const QString& label, Face face, Report report, QWidget* parent)
    : QToolButton(parent), m_face(face), m_report(report), m_color(theme::ink)
{
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& color)
{
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    update();
}

void ColorWell::openDialog()
{
    // The dialog belongs to the main window, not to a popover menu that closes as it opens.
    QWidget* owner = window();
    while (owner->windowType() == Qt::Popup && owner->parentWidget())
        owner = owner->parentWidget()->window();
    auto* dialog = new QColorDialog(m_color, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(accessibleName());
    if (m_report == Report::Live)
        connect(dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (c.isValid())
                Q_EMIT chosen(c.name());
        });
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
        if (c.isValid())
            Q_EMIT chosen(c.name());
    });
    dialog->open();
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(box, theme::radius::button, theme::radius::button);
    }
    const QPointF c = box.center();
    if (m_face == Face::Rainbow) {
        QConicalGradient hues(c, 90);
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 0.75f, 0.95f));
        p.setPen(QPen(QColor(0, 0, 0, 0x1a), 1));
        p.setBrush(hues);
        p.drawEllipse(c, 8, 8);
        QRadialGradient white(c, 8);
        white.setColorAt(0, QColor(255, 255, 255, 200));
        white.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(c, 8, 8);
    } else {
        p.setPen(QPen(theme::line, 1));
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(c.x() - 9, c.y() - 7, 18, 14), 3, 3);
    }
}

// ---- WidthMenu -------------------------------------------------------------------------------

WidthMenu::WidthMenu(std::span<const double> widths, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (double w : widths) {
        // A 48-pixel stroke of the width with round ends.
        auto* option = new MenuOption(
            formatNumberQ(w) + QStringLiteral(" px"),
            [w](QPainter& p, const QRectF& box, const QColor& color) {
                QPen pen(color, w);
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                const double y = box.center().y();
                p.drawLine(QPointF(box.center().x() - 24, y), QPointF(box.center().x() + 24, y));
            },
            this);
        column->addWidget(option);
        m_buttons << option;
        connect(option, &QAbstractButton::clicked, this, [this, w] { Q_EMIT picked(w); });
    }
}

void WidthMenu::setValue(double width)
{
    for (QAbstractButton* b : std::as_const(m_buttons))
        b->setChecked(b->accessibleName() == formatNumberQ(width) + QStringLiteral(" px"));
}

} // namespace pinora
