#pragma once

#include "app/update_store.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace pinora {

class UpdateController;

// The settings dialog's About section: the running version, a manual update check and, once a
// newer version is known, the button that installs it.
class AboutSection : public QWidget {
    Q_OBJECT
public:
    explicit AboutSection(UpdateController& updates, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* installButton() const { return m_install; }
    QLabel* resultLabel() const { return m_result; }

private:
    void follow(const UpdateState& state);
    void checkNow();

    UpdateController& m_updates;
    QLabel* m_version;
    QPushButton* m_check;
    QPushButton* m_install;
    QLabel* m_result;
    bool m_checking = false;
};

} // namespace pinora
