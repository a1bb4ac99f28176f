#include "canvas/zoom_control.h"

#include "canvas/canvas_view.h"
#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace pinora {

namespace {

QToolButton* zoomButton(QWidget* parent, const QString& label)
{
    auto* b = new QToolButton(parent);
    b->setAccessibleName(label);
    b->setToolTip(label);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(30);
    b->setStyleSheet(
        QStringLiteral("QToolButton{border:none;border-radius:6px;background:transparent;color:#111111}"
                       "QToolButton:hover{background:#f1f1f1}"));
    return b;
}

} // namespace

ZoomControl::ZoomControl(CanvasView& canvas, QWidget* parent)
    : QWidget(parent), m_canvas(canvas), m_out(zoomButton(this, QStringLiteral("Zoom out"))),
      m_reset(zoomButton(this, QStringLiteral("Reset zoom to 100%"))),
      m_in(zoomButton(this, QStringLiteral("Zoom in")))
{
    setAccessibleName(QStringLiteral("Zoom"));
    setFixedHeight(32);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_out->setIcon(lineIcon(Icon::Minus, theme::ink, 14));
    m_in->setIcon(lineIcon(Icon::Plus, theme::ink, 14));
    m_out->setIconSize(QSize(14, 14));
    m_in->setIconSize(QSize(14, 14));
    m_out->setFixedWidth(30);
    m_in->setFixedWidth(30);
    QFont f = theme::uiFont(12, 500);
    m_reset->setFont(f);
    m_reset->setMinimumWidth(52);
    layout->addWidget(m_out);
    layout->addWidget(m_reset);
    layout->addWidget(m_in);
    connect(m_out, &QToolButton::clicked, &m_canvas, &CanvasView::zoomOut);
    connect(m_in, &QToolButton::clicked, &m_canvas, &CanvasView::zoomIn);
    connect(m_reset, &QToolButton::clicked, &m_canvas, &CanvasView::resetZoom);
    // The readout follows the live zoom, pinches included.
    auto follow = [this](const Viewport& v) { m_reset->setText(percentText(v.zoom)); };
    connect(&m_canvas, &CanvasView::viewportChanged, this, follow);
    follow(m_canvas.liveViewport());
}

QString ZoomControl::percentText(double zoom)
{
    return QString::number(qint64(std::floor(zoom * 100 + 0.5))) + QLatin1Char('%');
}

void ZoomControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
}

} // namespace pinora
