#include "app/backup_section.h"

#include "app/settings_controls.h"
#include "app/wrapped_label.h"
#include "canvas/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pinora {

BackupSection::BackupSection(BackupSession& session, FilePicker& picker, QWidget* parent)
    : QWidget(parent), m_session(session), m_picker(picker)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_idle = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_idle);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_export = dialogButton(QStringLiteral("Export backup\u2026"), ButtonLook::Plain, m_idle);
    m_restore = dialogButton(QStringLiteral("Restore backup\u2026"), ButtonLook::Plain, m_idle);
    buttons->addWidget(m_export);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    column->addWidget(m_idle);

    // The confirmation: what the backup holds, what it replaces, and the choice.
    m_confirm = new QWidget(this);
    m_confirm->setObjectName(QStringLiteral("backupConfirmation"));
    m_confirm->setAttribute(Qt::WA_StyledBackground);
    m_confirm->setStyleSheet(QStringLiteral("#backupConfirmation{background:#f1f1f1;border-radius:12px}"));
    auto* box = new QVBoxLayout(m_confirm);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(8);
    m_summary = new WrappedLabel({}, m_confirm);
    m_summary->setFont(theme::uiFont(13));
    m_summary->setStyleSheet(QStringLiteral("color:#111111"));
    m_warning = hintLabel({}, m_confirm);
    box->addWidget(m_summary);
    box->addWidget(m_warning);
    auto* choice = new QHBoxLayout;
    choice->setSpacing(8);
    choice->addStretch(1);
    m_cancel = dialogButton(QStringLiteral("Cancel"), ButtonLook::Plain, m_confirm);
    m_replace = dialogButton(QStringLiteral("Replace everything"), ButtonLook::Accent, m_confirm);
    choice->addWidget(m_cancel);
    choice->addWidget(m_replace);
    box->addLayout(choice);
    column->addWidget(m_confirm);

    m_progressRow = new ProgressRow(QStringLiteral("Backup progress"), QStringLiteral("Cancel export"),
                                    QStringLiteral("Stop the export; nothing is saved"), this);
    m_progress = m_progressRow->bar();
    m_cancelExport = m_progressRow->cancelButton();
    column->addWidget(m_progressRow);

    m_status = new StatusLine(this);
    column->addWidget(m_status);

    connect(m_export, &QPushButton::clicked, &m_session, [this] { m_session.exportBackup(); });
    connect(m_restore, &QPushButton::clicked, this, &BackupSection::chooseBackup);
    connect(m_cancel, &QPushButton::clicked, &m_session, &BackupSession::cancel);
    connect(m_replace, &QPushButton::clicked, &m_session, &BackupSession::restore);
    connect(m_cancelExport, &QPushButton::clicked, &m_session, &BackupSession::cancelExport);
    connect(&m_session, &BackupSession::statusChanged, m_status, &StatusLine::setStatus);
    connect(&m_session, &BackupSession::phaseChanged, this, &BackupSection::follow);
    connect(&m_session, &BackupSession::progressChanged, this, &BackupSection::showProgress);
    m_status->setStatus(m_session.status());
    follow(m_session.phase());
}

void BackupSection::chooseBackup()
{
    if (m_session.busy())
        return;
    OpenFileRequest request;
    request.title = QStringLiteral("Restore backup");
    request.filterName = QStringLiteral("ZIP");
    request.extensions = {QStringLiteral("zip")};
    const QString path = m_picker ? m_picker(request) : QString();
    if (!path.isEmpty())
        m_session.read(path);
}

void BackupSection::follow(BackupSession::Phase phase)
{
    using Phase = BackupSession::Phase;
    const bool confirming = phase == Phase::confirming || phase == Phase::restoring;
    const bool busy = m_session.busy();
    m_idle->setVisible(!confirming);
    m_export->setEnabled(!busy);
    m_restore->setEnabled(!busy);
    m_confirm->setVisible(confirming);
    m_cancel->setEnabled(phase == Phase::confirming);
    m_replace->setEnabled(phase == Phase::confirming);
    if (confirming) {
        m_summary->setText(m_session.confirmationSummary());
        m_warning->setText(m_session.confirmationWarning());
    }
    m_cancelExport->setVisible(phase == Phase::exporting);
    if (phase == Phase::exporting) {
        // Cancel is offered from the start; the bar fills once the assets are counted.
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
        m_progressRow->show();
    } else if (phase != Phase::restoring) {
        m_progressRow->hide();
    }
}

void BackupSection::showProgress(int done, int total)
{
    if (total <= 0) {
        m_progressRow->setVisible(m_session.phase() == BackupSession::Phase::exporting);
        return;
    }
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progressRow->show();
}

void BackupSection::dialogClosed()
{
    if (m_session.phase() == BackupSession::Phase::confirming)
        m_session.cancel();
    if (!m_session.busy())
        m_status->setStatus({});
}

} // namespace pinora
