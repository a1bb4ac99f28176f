#pragma once

#include "app/file_picker.h"
#include "io/backup/backup_session.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pinora {

class ProgressRow;
class StatusLine;

// The "Backup" section of the settings dialog: "Export backup…" through the native save
// dialog, "Restore backup…" through a picker of .zip files, then the confirmation of what the
// backup holds before "Replace everything". The status line and a progress bar follow the
// session; an export in progress can be cancelled.
class BackupSection : public QWidget {
    Q_OBJECT
public:
    BackupSection(BackupSession& session, FilePicker& picker, QWidget* parent = nullptr);

    QPushButton* exportButton() const { return m_export; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* cancelExportButton() const { return m_cancelExport; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* replaceButton() const { return m_replace; }
    QWidget* confirmation() const { return m_confirm; }
    QLabel* summary() const { return m_summary; }
    QLabel* warning() const { return m_warning; }
    StatusLine* status() const { return m_status; }
    QProgressBar* progress() const { return m_progress; }

    // The dialog closed: a backup awaiting confirmation is dropped and a finished status
    // cleared; an operation still running goes on.
    void dialogClosed();

private:
    void chooseBackup();
    void follow(BackupSession::Phase phase);
    void showProgress(int done, int total);

    BackupSession& m_session;
    FilePicker& m_picker;
    QWidget* m_idle;
    QPushButton* m_export;
    QPushButton* m_restore;
    QWidget* m_confirm;
    QLabel* m_summary;
    QLabel* m_warning;
    QPushButton* m_cancel;
    QPushButton* m_replace;
    StatusLine* m_status;
    ProgressRow* m_progressRow;
    QProgressBar* m_progress;
    QPushButton* m_cancelExport;
};

} // namespace pinora
