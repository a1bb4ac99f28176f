#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;
class QLabel;
class QProgressBar;

namespace pinora {

// What the window shows while a large board document is being read: a line saying so and a
// busy bar on the canvas colour. It holds the keyboard meanwhile and keeps every key typed, in
// order, so that they reach the board once it is there.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(const QColor& background, QWidget* parent = nullptr);
    ~LoadingView() override;

    QLabel* message() const { return m_message; }
    QProgressBar* progress() const { return m_progress; }
    // The key presses and releases typed so far; given once.
    std::vector<std::unique_ptr<QKeyEvent>> takeKeys() { return std::exchange(m_keys, {}); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab and Backtab are keys for the board too, not a move of the focus.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QLabel* m_message;
    QProgressBar* m_progress;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
};

// Hands keys kept while loading to the widget that has the focus now (else to `fallback`), in
// order, as if they were typed there.
void deliverKeys(std::vector<std::unique_ptr<QKeyEvent>> keys, QWidget* fallback);

} // namespace pinora
