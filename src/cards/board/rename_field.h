#pragma once

#include <QLineEdit>

#include <functional>

class QGraphicsProxyWidget;

namespace pinora {

// The in-place name field of board tiles and columns: Enter and losing the focus commit, Escape
// cancels. finish(commit) is called once for each of those; the owner removes the field.
class RenameField : public QLineEdit {
public:
    std::function<void(bool commit)> finish;
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Gives a field on the canvas the keyboard focus with its text selected. A field just made may
// not take the focus before it is shown, so this tries again on each of the next frames.
void focusWithRetry(QGraphicsProxyWidget* proxy, QLineEdit* field, int triesLeft);

} // namespace pinora
