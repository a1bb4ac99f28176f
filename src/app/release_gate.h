#pragma once

#include "app/update_store.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace pinora {

class InstallControls;
class UpdateController;
namespace theme {
class CanvasTheme;
}

// Blocks the whole window while the running version is below the release server's minimum:
// an opaque layer in the canvas colour with a dialog that leaves only the way to update.
class ReleaseGate : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxDialogWidth = 400;

    ReleaseGate(UpdateController& updates, const theme::CanvasTheme& theme, QWidget* parent);
    ~ReleaseGate() override;

    QWidget* dialog() const { return m_dialog; }
    QLabel* heading() const { return m_heading; }
    QLabel* text() const { return m_text; }
    InstallControls* installControls() const { return m_controls; }
    QPushButton* downloadButton() const { return m_download; }

    static const QString defaultText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const UpdateState& state);

    UpdateController& m_updates;
    const theme::CanvasTheme& m_theme;
    QWidget* m_dialog;
    QLabel* m_heading;
    QLabel* m_text;
    InstallControls* m_controls;
    QPushButton* m_download;
};

} // namespace pinora
