#pragma once

#include "canvas/notice_store.h"

#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace pinora {

// Shows the notice store's message near the top of its parent (near the bottom when the tool
// palette sits at the top), hides it 4500 ms after it was shown (a lasting notice stays) or
// when dismissed.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 4500;
    static constexpr int kTopOffset = 64;
    static constexpr int kBottomOffset = 24;
    static constexpr int kMaxWidth = 480;

    NoticeBanner(NoticeStore& store, QWidget* parent);

    // True when the palette is at the top of the window: the banner moves to the bottom.
    void setAtBottom(bool bottom);
    QString message() const;
    QPushButton* dismissButton() const { return m_dismiss; }
    // The notice's own button, shown when the notice has one.
    QPushButton* actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();
    void elide();

    NoticeStore& m_store;
    QLabel* m_text;
    QPushButton* m_action;
    QPushButton* m_dismiss;
    QTimer m_timeout;
    QVariantAnimation* m_enter;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    quint64 m_shownId = 0;
    bool m_atBottom = false;
    double m_enterProgress = 1;
};

} // namespace pinora
