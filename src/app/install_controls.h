#pragma once

#include "app/update_store.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace pinora {

class UpdateController;

// The thin progress track of a download: accent fill over a light track, both with round ends.
class DownloadProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit DownloadProgressBar(QWidget* parent = nullptr);
    void setProgress(double fraction);
    double progress() const { return m_progress; }
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

// Install, progress and the ways out of a failed installation, as the update state says.
class InstallControls : public QWidget {
    Q_OBJECT
public:
    InstallControls(UpdateController& updates, QWidget* parent = nullptr);

    QPushButton* installButton() const { return m_install; }
    QPushButton* downloadButton() const { return m_download; }
    QLabel* statusLabel() const { return m_status; }
    DownloadProgressBar* progressBar() const { return m_bar; }

    // "Downloading", "Downloading 42%" or "Restarting".
    static QString statusText(const UpdateState& state);

private:
    void follow(const UpdateState& state);

    DownloadProgressBar* m_bar;
    QLabel* m_status;
    QWidget* m_buttons;
    QPushButton* m_install;
    QPushButton* m_download;
};

// The accent push button of update dialogs.
QPushButton* makeAccentButton(const QString& text, QWidget* parent);

} // namespace pinora
