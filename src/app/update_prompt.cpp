#include "app/update_prompt.h"

#include "app/install_controls.h"
#include "app/update_controller.h"
#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

constexpr int padding = 14;
constexpr double radius = 12;

} // namespace

UpdatePrompt::UpdatePrompt(UpdateController& updates, QWidget* parent)
    : FloatingCard(radius, parent), m_updates(updates)
{
    setAccessibleName(QStringLiteral("Update"));
    const int reach = margin();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(reach + padding, reach + padding, reach + padding, reach + padding);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setFont(theme::uiFont(13, 700));
    m_title->setWordWrap(true);
    m_message = new QLabel(this);
    m_message->setFont(theme::uiFont(13));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme::inkMuted.name()));
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    m_dismiss = new QToolButton(this);
    m_dismiss->setFixedSize(28, 28);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setIcon(lineIcon(Icon::Close, theme::inkMuted, 16));
    m_dismiss->setIconSize(QSize(16, 16));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Later"));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    top->addLayout(texts, 1);
    top->addWidget(m_dismiss, 0, Qt::AlignTop);
    layout->addLayout(top);
    m_controls = new InstallControls(updates, this);
    layout->addSpacing(12);
    layout->addWidget(m_controls);

    connect(m_dismiss, &QToolButton::clicked, &updates.store(), &UpdateStore::dismiss);
    connect(&updates.store(), &UpdateStore::changed, this, &UpdatePrompt::follow);
    parent->installEventFilter(this);
    follow(updates.store().state());
}

void UpdatePrompt::follow(const UpdateState& state)
{
    const bool show = m_updates.insideHost() && state.showsPrompt();
    if (state.available)
        m_title->setText(QStringLiteral("Pinora %1 is available").arg(*state.available));
    m_title->setVisible(state.available.has_value());
    m_message->setText(state.message.value_or(QString()));
    m_message->setVisible(state.message.has_value());
    m_controls->setVisible(state.available.has_value());
    setAccessibleDescription(
        QStringList{m_title->isVisible() ? m_title->text() : QString(), m_message->text()}
            .join(QLatin1Char(' '))
            .trimmed());
    const bool appearing = show && isHidden();
    setVisible(show);
    if (show) {
        place();
        raise();
    }
    if (appearing) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void UpdatePrompt::place()
{
    const QWidget* window = parentWidget();
    const int reach = margin();
    const int cardWidth = std::min(static_cast<int>(window->width() * 0.9), maxWidth);
    const int width = cardWidth + 2 * reach;
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry(window->width() - edgeGap - cardWidth - reach,
                window->height() - edgeGap - (height - 2 * reach) - reach, width, height);
}

bool UpdatePrompt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return FloatingCard::eventFilter(watched, event);
}

} // namespace pinora
