#include "app/about_section.h"

#include "app/install_controls.h"
#include "app/update_controller.h"
#include "app/wrapped_label.h"
#include "canvas/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pinora {

namespace {

QLabel* mutedLabel(int pixelSize, QWidget* parent)
{
    auto* label = new WrappedLabel({}, parent);
    label->setFont(theme::uiFont(pixelSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::inkMuted.name()));
    return label;
}

} // namespace

AboutSection::AboutSection(UpdateController& updates, QWidget* parent) : QWidget(parent), m_updates(updates)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_version = mutedLabel(13, this);
    m_check = new QPushButton(QStringLiteral("Check for updates"), this);
    m_check->setFont(theme::uiFont(13, 500));
    m_check->setCursor(Qt::PointingHandCursor);
    m_install = makeAccentButton(QString(), this);
    m_result = mutedLabel(12, this);
    layout->addWidget(m_version);
    layout->addWidget(m_check, 0, Qt::AlignLeft);
    layout->addWidget(m_install, 0, Qt::AlignLeft);
    layout->addWidget(m_result);

    connect(m_check, &QPushButton::clicked, this, &AboutSection::checkNow);
    connect(m_install, &QPushButton::clicked, &updates, &UpdateController::install);
    connect(&updates.store(), &UpdateStore::changed, this, &AboutSection::follow);
    follow(updates.store().state());
}

void AboutSection::follow(const UpdateState& state)
{
    m_version->setText(QStringLiteral("Pinora ") +
                       (state.current.isEmpty() ? QStringLiteral("…") : state.current));
    const bool offered = state.available.has_value();
    m_check->setVisible(!offered);
    m_install->setVisible(offered);
    if (offered) {
        m_install->setText(state.installing()
                               ? QStringLiteral("Installing…")
                               : QStringLiteral("Install %1 and relaunch").arg(*state.available));
        m_install->setEnabled(!state.installing());
    }
    m_check->setText(m_checking ? QStringLiteral("Checking…") : QStringLiteral("Check for updates"));
    m_check->setEnabled(!m_checking);
    m_result->setVisible(!m_result->text().isEmpty());
}

void AboutSection::checkNow()
{
    if (m_checking)
        return;
    m_checking = true;
    m_result->clear();
    follow(m_updates.store().state());
    m_updates.check([self = QPointer(this)](CheckResult result) {
        if (!self)
            return;
        self->m_checking = false;
        if (result == CheckResult::Current)
            self->m_result->setText(QStringLiteral("Pinora is up to date"));
        else if (result == CheckResult::Offline)
            self->m_result->setText(QStringLiteral("Could not reach %1").arg(self->m_updates.serverName()));
        self->follow(self->m_updates.store().state());
    });
}

} // namespace pinora
