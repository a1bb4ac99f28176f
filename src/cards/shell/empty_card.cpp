#include "cards/shell/empty_card.h"

#include "canvas/theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pinora {

namespace {
constexpr double kContentGap = 8;
constexpr double kHintSize = 11.5;
} // namespace

QPointF emptyCardButtonPos(const QSizeF& card, const QSize& button, int shadowRoom)
{
    const double buttonHeight = button.height() - 2 * shadowRoom;
    const double hint = QFontMetricsF(theme::uiFont(kHintSize)).height();
    const double top = (card.height() - (buttonHeight + kContentGap + hint)) / 2;
    return {std::floor((card.width() - button.width()) / 2 + 0.5), std::floor(top + 0.5) - shadowRoom};
}

void paintEmptyCard(QPainter& p, const QRectF& box, const CardShell::State& state, bool fileDragOver,
                    double buttonBottom)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    theme::paintShadow(p, box, CardShell::kRadius,
                       state.selected || state.hover ? theme::Shadow::CardHover : theme::Shadow::Card);
    if (state.selected) {
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), CardShell::kRadius + 1, CardShell::kRadius + 1);
    }
    QPen border(fileDragOver ? theme::accent : CardShell::borderColor(state), 1, Qt::DashLine);
    border.setDashPattern({4, 3});
    p.setPen(border);
    p.setBrush(theme::cardTint);
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(inner, CardShell::kRadius - 0.5, CardShell::kRadius - 0.5);
    if (fileDragOver) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(theme::accent, 0.05));
        p.drawRoundedRect(inner, CardShell::kRadius - 0.5, CardShell::kRadius - 0.5);
    }
    const QFont font = theme::uiFont(kHintSize);
    p.setFont(font);
    p.setPen(theme::inkFaint);
    p.drawText(QRectF(box.left(), buttonBottom + kContentGap, box.width(), QFontMetricsF(font).height()),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("or drop one here"));
    p.restore();
}

} // namespace pinora
