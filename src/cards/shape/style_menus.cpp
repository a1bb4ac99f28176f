#include "cards/shape/style_menus.h"

#include "canvas/palette/tools.h"
#include "canvas/shapes/line_drawing.h"
#include "canvas/shapes/shape_outline.h"
#include "canvas/theme.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/shape/vector_style.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pinora {

namespace {

constexpr int kIconScale = 2; // pixmaps are drawn at twice their size for sharp screens

QIcon pixmapIcon(int size, const std::function<void(QPainter&, const QRectF&)>& paint)
{
    QPixmap pm(size * kIconScale, size * kIconScale);
    pm.setDevicePixelRatio(kIconScale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, size, size));
    p.end();
    return QIcon(pm);
}

} // namespace

QString capLabel(const QString& cap, LineEnd end)
{
    QString name = cap;
    for (const CapKind& c : capKinds())
        if (cap == QLatin1String(c.value))
            name = QString::fromLatin1(c.name);
    return name + (end == LineEnd::start ? QStringLiteral(" start cap") : QStringLiteral(" end cap"));
}

void paintWidthTrigger(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double widths[] = {1, 2, 3.5};
    const double left = box.left() + box.width() * 0.15, right = box.right() - box.width() * 0.15;
    for (int i = 0; i < 3; ++i) {
        QPen pen(color, widths[i]);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const double y = box.top() + box.height() * (0.22 + 0.28 * i);
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
    p.restore();
}

void paintCapPreview(QPainter& p, const QRectF& box, const QString& cap, LineEnd end, const QColor& color)
{
    LineData line;
    line.diagonal = QStringLiteral("down");
    line.stroke = color.name();
    line.strokeWidth = 1.5;
    line.dashed = false;
    line.startCap = end == LineEnd::start ? cap : QStringLiteral("none");
    line.endCap = end == LineEnd::end ? cap : QStringLiteral("none");
    p.save();
    p.translate(box.topLeft());
    // A flat box: both ends sit on its middle line.
    drawLine(p, line, box.width(), 12, 6);
    p.restore();
}

void paintShapePreview(QPainter& p, const QRectF& box, const QString& shape, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    QPen pen(color, 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shapeOutline(shape, box.width(), box.height(), 0.75));
    p.restore();
}

QIcon dashedLineIcon(const QColor& color, int size)
{
    return pixmapIcon(size, [&color](QPainter& p, const QRectF& box) {
        QPen pen(color, 2);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({2, 1.5});
        p.setPen(pen);
        const double y = box.center().y();
        p.drawLine(QPointF(box.left() + 1, y), QPointF(box.right() - 1, y));
    });
}

// ---- ColorPopover -----------------------------------------------------------------------------

ColorPopover::ColorPopover(const QString& word, std::span<const NamedColor> colors, const QString& role,
                           QWidget* parent)
    : ToolbarPopover(word, parent), m_chooser(new ColorChooser(colors, role, true))
{
    setContent(m_chooser);
    setFace([this, word](QPainter& p, const QRectF& box) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF dot(box.left() + 8 + 7, box.center().y());
        if (m_value) {
            p.setPen(QPen(QColor(0, 0, 0, 0x1a), 1));
            p.setBrush(QColor(*m_value));
            p.drawEllipse(dot, 7, 7);
        } else {
            paintIcon(p, Icon::CrossedCircle, QRectF(dot.x() - 7, dot.y() - 7, 14, 14), theme::danger);
        }
        p.setPen(theme::inkMuted);
        p.setFont(font());
        p.drawText(QRectF(dot.x() + 7 + 6, box.top(), box.right() - dot.x() - 13, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, word);
        p.restore();
    });
    // The face is wider than the icon-only popovers: the dot, a gap and the word.
    const QFontMetricsF metrics(font());
    setFixedWidth(int(std::ceil(8 + 14 + 6 + metrics.horizontalAdvance(word) + 8)));
    connect(m_chooser, &ColorChooser::picked, this, &ColorPopover::picked);
}

void ColorPopover::setValue(const std::optional<QString>& value)
{
    m_chooser->setValue(value);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

// ---- WidthPopover ----------------------------------------------------------------------------------

WidthPopover::WidthPopover(const QString& label, QWidget* parent)
    : ToolbarPopover(label, parent), m_menu(new WidthMenu(strokeWidths()))
{
    setFace([](QPainter& p, const QRectF& box) {
        paintWidthTrigger(p, QRectF(box.center().x() - 7, box.center().y() - 7, 14, 14), theme::inkMuted);
    });
    setContent(m_menu);
    connect(m_menu, &WidthMenu::picked, this, [this](double width) {
        close();
        Q_EMIT picked(width);
    });
}

// ---- CapMenu -------------------------------------------------------------------------------------

CapMenu::CapMenu(LineEnd end, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const CapKind& c : capKinds()) {
        const QString cap = QString::fromLatin1(c.value);
        // A 48 x 12 line with the cap at its end.
        auto* option = new MenuOption(
            capLabel(cap, end),
            [cap, end](QPainter& p, const QRectF& box, const QColor& color) {
                paintCapPreview(p, QRectF(box.center().x() - 24, box.center().y() - 6, 48, 12), cap, end,
                                color);
            },
            this);
        option->setProperty("cap", cap);
        column->addWidget(option);
        m_buttons << option;
        connect(option, &QAbstractButton::clicked, this, [this, cap] { Q_EMIT picked(cap); });
    }
}

void CapMenu::setValue(const QString& cap)
{
    for (QAbstractButton* b : std::as_const(m_buttons))
        b->setChecked(b->property("cap").toString() == cap);
}

// ---- ShapeMenu ------------------------------------------------------------------------------------

ShapeMenu::ShapeMenu(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const ShapeKind& s : shapeKinds()) {
        const QString shape = QString::fromLatin1(s.value);
        auto* button = new ToolbarButton(QString::fromLatin1(s.name), this);
        button->setIconSize(QSize(16, 16));
        button->setIcon(pixmapIcon(16, [&shape](QPainter& p, const QRectF& box) {
            paintShapePreview(p, box, shape, theme::inkMuted);
        }));
        button->setProperty("shape", shape);
        row->addWidget(button);
        m_buttons << button;
        connect(button, &QAbstractButton::clicked, this, [this, shape] { Q_EMIT picked(shape); });
    }
}

void ShapeMenu::setValue(const QString& shape)
{
    // An unknown kind is drawn as a square, so the square is shown as current.
    bool known = false;
    for (const ShapeKind& s : shapeKinds())
        known = known || shape == QLatin1String(s.value);
    const QString current = known ? shape : QStringLiteral("square");
    for (ToolbarButton* b : std::as_const(m_buttons))
        b->setActive(b->property("shape").toString() == current);
}

} // namespace pinora
