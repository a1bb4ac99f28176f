#pragma once

#include "app/update_store.h"

#include "app/floating_card.h"

class QLabel;
class QToolButton;

namespace pinora {

class InstallControls;
class UpdateController;

// The card in the window's bottom-right corner that offers a newer version or shows the
// release server's message.
class UpdatePrompt : public FloatingCard {
    Q_OBJECT
public:
    static constexpr int edgeGap = 16; // from the window's right and bottom edges
    static constexpr int maxWidth = 360;

    UpdatePrompt(UpdateController& updates, QWidget* parent);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QToolButton* dismissButton() const { return m_dismiss; }
    InstallControls* installControls() const { return m_controls; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const UpdateState& state);
    void place();

    UpdateController& m_updates;
    QLabel* m_title;
    QLabel* m_message;
    QToolButton* m_dismiss;
    InstallControls* m_controls;
};

} // namespace pinora
