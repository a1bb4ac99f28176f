/*
 * Builds the widgets for an update's install step: a thin progress bar, a status label and a row
 * of buttons. InstallControls subscribes to the update store's changed signal and calls follow
 * once at construction, so it matches the current state right away. While installing, only the bar
 * and label show; otherwise only the buttons show. The buttons forward straight to
 * UpdateController's install and openDownloadPage, and makeAccentButton gives the install button
 * its accent style.
 */
#include "app/install_controls.h"

#include "app/update_controller.h"
#include "canvas/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pinora {

QPushButton* makeAccentButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(theme::uiFont(13, 600));
    button->setCursor(Qt::PointingHandCursor);
    // The hover and disabled backgrounds are derived from theme::accent, darkened and lightened,
    // so all three states follow that one colour.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                       " padding: 6px 12px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:disabled { background: %3; }")
            .arg(theme::accent.name(), theme::accent.darker(110).name(), theme::accent.lighter(130).name()));
    return button;
}

DownloadProgressBar::DownloadProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Download progress"));
}

void DownloadProgressBar::setProgress(double fraction)
{
    // Input is clamped to 0..1, so 1.4 becomes 1. An unchanged value skips the repaint.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_progress)
        return;
    m_progress = fraction;
    update();
}

void DownloadProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track = rect();
    // A radius of half the height makes the ends semicircles; at the fixed 4-pixel height that is
    // 2.
    const double radius = track.height() / 2;
    p.setBrush(theme::cardTint);
    p.drawRoundedRect(track, radius, radius);
    // At zero only the track is drawn. Otherwise the fill's width is the track width times the
    // fraction, so 0.5 on a 200-pixel track fills 100.
    if (m_progress > 0) {
        p.setBrush(theme::accent);
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_progress, track.height()),
                          radius, radius);
    }
}

InstallControls::InstallControls(UpdateController& updates, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_bar = new DownloadProgressBar(this);
    m_status = new QLabel(this);
    m_status->setFont(theme::uiFont(12));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(theme::inkMuted.name()));
    m_buttons = new QWidget(this);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_install = makeAccentButton(QStringLiteral("Install and relaunch"), m_buttons);
    m_download = new QPushButton(QStringLiteral("Download instead"), m_buttons);
    m_download->setFont(theme::uiFont(13, 500));
    m_download->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_install);
    row->addWidget(m_download);
    row->addStretch(1);
    layout->addWidget(m_bar);
    layout->addWidget(m_status);
    layout->addWidget(m_buttons);

    connect(m_install, &QPushButton::clicked, &updates, &UpdateController::install);
    connect(m_download, &QPushButton::clicked, &updates, &UpdateController::openDownloadPage);
    connect(&updates.store(), &UpdateStore::changed, this, &InstallControls::follow);
    follow(updates.store().state());
}

QString InstallControls::statusText(const UpdateState& state)
{
    // Restarting takes precedence over any progress. Without a known progress, the text carries no
    // percentage.
    if (state.install == InstallState::Restarting)
        return QStringLiteral("Restarting");
    if (!state.progress)
        return QStringLiteral("Downloading");
    // The percentage rounds half up: 0.416 gives floor(41.6 + 0.5) = 42, and 0.996 already reads
    // 100.
    return QStringLiteral("Downloading %1%")
        .arg(static_cast<qint64>(std::floor(*state.progress * 100 + 0.5)));
}

void InstallControls::follow(const UpdateState& state)
{
    // installing() decides which half is shown. An unknown progress draws an empty bar.
    const bool busy = state.installing();
    m_bar->setVisible(busy);
    m_status->setVisible(busy);
    m_buttons->setVisible(!busy);
    if (busy) {
        m_bar->setProgress(state.progress.value_or(0));
        m_status->setText(statusText(state));
        return;
    }
    // After a failure, the install button offers a retry and the download button appears as a way
    // out. Otherwise the download button stays hidden.
    const bool failed = state.install == InstallState::Failed;
    m_install->setText(failed ? QStringLiteral("Try again") : QStringLiteral("Install and relaunch"));
    m_download->setVisible(failed);
}

} // namespace pinora
