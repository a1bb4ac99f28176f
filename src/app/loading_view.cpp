#include "app/loading_view.h"

#include "app/settings_controls.h"
#include "canvas/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pinora {

LoadingView::LoadingView(const QColor& background, QWidget* parent)
    : QWidget(parent), m_background(background)
{
    setObjectName(QStringLiteral("loading"));
    setAccessibleName(QStringLiteral("Opening your boards"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    m_message = new QLabel(QStringLiteral("Opening your boards\u2026"), this);
    m_message->setFont(theme::uiFont(14));
    m_message->setStyleSheet(QStringLiteral("color:#5c5c5c"));
    m_message->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_message);
    m_progress = progressBar(QStringLiteral("Opening progress"), this);
    // Busy until the document is read: reading has no steps worth counting.
    m_progress->setRange(0, 0);
    m_progress->setFixedWidth(240);
    m_progress->show();
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

LoadingView::~LoadingView() = default;

void LoadingView::keyPressEvent(QKeyEvent* event)
{
    m_keys.emplace_back(event->clone());
    event->accept();
}

void LoadingView::keyReleaseEvent(QKeyEvent* event)
{
    m_keys.emplace_back(event->clone());
    event->accept();
}

bool LoadingView::focusNextPrevChild(bool)
{
    return false;
}

void LoadingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void deliverKeys(std::vector<std::unique_ptr<QKeyEvent>> keys, QWidget* fallback)
{
    for (auto& key : keys) {
        // Each key goes where the focus is by then: an earlier key may have opened an editor.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        if (!target)
            return;
        QCoreApplication::sendEvent(target, key.get());
    }
}

} // namespace pinora
