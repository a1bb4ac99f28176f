#include "canvas/palette/shape_picker.h"

#include "canvas/palette/tool_payload.h"
#include "canvas/shapes/line_drawing.h"
#include "canvas/shapes/shape_outline.h"
#include "canvas/theme.h"

#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pinora {

PickerCellButton::PickerCellButton(const PickerCell& cell, QWidget* parent)
    : QAbstractButton(parent), m_cell(cell)
{
    setFixedSize(ShapePicker::kCellSize);
    setToolTip(cell.name);
    setAccessibleName(QStringLiteral("Add ") + cell.name.toLower());
    setObjectName(cell.name);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PickerCellButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::cardTint);
        p.drawRoundedRect(QRectF(rect()), theme::radius::button, theme::radius::button);
    }
    if (m_cell.kind == NodeType::shape) {
        p.translate((width() - 24) / 2.0, (height() - 24) / 2.0);
        drawShape(p, m_cell.shape, 24, 24);
    } else {
        LineData line = m_cell.line;
        line.stroke = theme::ink.name();
        p.translate((width() - 48) / 2.0, (height() - 10) / 2.0);
        drawLine(p, line, 48, 10, 5);
    }
}

void PickerCellButton::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void PickerCellButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    setDown(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(makeToolPayload(m_cell.kind, m_cell.json()));
    drag->setPixmap(grab());
    drag->setHotSpot(m_pressPos);
    drag->exec(Qt::MoveAction);
    Q_EMIT dragFinished();
}

void PickerCellButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PickerCellButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ShapePicker::ShapePicker(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shapePicker"));
    setAccessibleName(QStringLiteral("Shapes and lines"));
    const int m = shadowMargin();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m + kPadding, m + kPadding, m + kPadding, m + kPadding);
    layout->setSpacing(0);
    QString section;
    QGridLayout* grid = nullptr;
    int row = 0;
    for (const PickerRow& r : pickerRows()) {
        if (r.section != section) {
            if (!section.isEmpty())
                layout->addSpacing(kSectionGap);
            section = r.section;
            auto* title = new QLabel(section, this);
            title->setFont(theme::uiFont(11, 600));
            title->setStyleSheet(
                QStringLiteral("QLabel{color:%1;background:transparent}").arg(theme::inkMuted.name()));
            layout->addWidget(title);
            layout->addSpacing(6);
            grid = new QGridLayout;
            grid->setSpacing(2);
            grid->setContentsMargins(0, 0, 0, 0);
            layout->addLayout(grid);
            row = 0;
        }
        int col = 0;
        for (const PickerCell& cell : r.cells) {
            auto* button = new PickerCellButton(cell, this);
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { Q_EMIT cellClicked(button->cell()); });
            connect(button, &PickerCellButton::dragFinished, this, &ShapePicker::cellDragFinished);
            grid->addWidget(button, row, col++);
            m_cells << button;
        }
        ++row;
    }
    adjustSize();
    setFixedSize(sizeHint());
}

int ShapePicker::shadowMargin() const
{
    return int(std::ceil(theme::shadowReach(theme::Shadow::Float)));
}

QRect ShapePicker::panelRect() const
{
    const int m = shadowMargin();
    return rect().adjusted(m, m, -m, -m);
}

PickerCellButton* ShapePicker::cellButton(const QString& name) const
{
    for (PickerCellButton* b : m_cells)
        if (b->cell().name == name)
            return b;
    return nullptr;
}

void ShapePicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(panelRect());
    theme::paintShadow(p, box, theme::radius::palette, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::palette, theme::radius::palette);
}

} // namespace pinora
