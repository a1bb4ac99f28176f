#include "app/release_gate.h"

#include "app/floating_card.h"
#include "app/install_controls.h"
#include "app/update_controller.h"
#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pinora {

namespace {

constexpr int padding = 24;
constexpr double radius = 16;

class BrandMark : public QWidget {
public:
    explicit BrandMark(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        setAccessibleName(QStringLiteral("Pinora"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBrandMark(p, rect());
    }
};

} // namespace

#ifdef Q_OS_MACOS
const QString ReleaseGate::defaultText =
    QStringLiteral("Update to keep working. Your boards stay on this Mac and open again right after.");
#else
const QString ReleaseGate::defaultText =
    QStringLiteral("Update to keep working. Your boards stay on this computer and open again right after.");
#endif

ReleaseGate::ReleaseGate(UpdateController& updates, const theme::CanvasTheme& theme, QWidget* parent)
    : QWidget(parent), m_updates(updates), m_theme(theme)
{
    setFocusPolicy(Qt::StrongFocus);
    const int reach = FloatingCard::margin();
    m_dialog = new FloatingCard(radius, this);
    m_dialog->setMaximumWidth(maxDialogWidth + 2 * reach);
    auto* box = new QVBoxLayout(m_dialog);
    box->setContentsMargins(reach + padding, reach + padding, reach + padding, reach + padding);
    box->setSpacing(16);
    box->addWidget(new BrandMark(m_dialog), 0, Qt::AlignHCenter);
    m_heading = new QLabel(m_dialog);
    m_heading->setFont(theme::uiFont(15, 600));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    m_text = new QLabel(m_dialog);
    m_text->setFont(theme::uiFont(13));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(theme::inkMuted.name()));
    m_controls = new InstallControls(updates, m_dialog);
    m_download = makeAccentButton(QStringLiteral("Download the latest version"), m_dialog);
    box->addWidget(m_heading);
    box->addWidget(m_text);
    box->addWidget(m_controls);
    box->addWidget(m_download, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_dialog, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(m_download, &QPushButton::clicked, &updates, &UpdateController::openDownloadPage);
    connect(&updates.store(), &UpdateStore::changed, this, &ReleaseGate::follow);
    connect(&theme, &theme::CanvasTheme::changed, this, qOverload<>(&QWidget::update));
    parent->installEventFilter(this);
    qApp->installEventFilter(this);
    hide();
    follow(updates.store().state());
}

ReleaseGate::~ReleaseGate()
{
    qApp->removeEventFilter(this);
}

void ReleaseGate::follow(const UpdateState& state)
{
    const bool show = m_updates.insideHost() && state.blocked;
    m_heading->setText(state.available ? QStringLiteral("Pinora %1 is required").arg(*state.available)
                                       : QStringLiteral("This version of Pinora has expired"));
    m_text->setText(state.message.value_or(defaultText));
    m_controls->setVisible(state.available.has_value());
    m_download->setVisible(!state.available);
    setAccessibleName(m_heading->text());
    m_dialog->setAccessibleName(m_heading->text());
    m_dialog->setAccessibleDescription(m_text->text());
    if (show == !isHidden())
        return;
    setVisible(show);
    if (show) {
        setGeometry(parentWidget()->rect());
        raise();
        setFocus(Qt::OtherFocusReason);
        QAccessibleEvent event(m_dialog, QAccessible::DialogStart);
        QAccessible::updateAccessibility(&event);
    }
}

bool ReleaseGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise();
        return QWidget::eventFilter(watched, event);
    }
    // Modal: while the gate stands, keys reach only its own controls.
    if (isVisible() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
                        event->type() == QEvent::Shortcut || event->type() == QEvent::KeyRelease)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window())
            return QWidget::eventFilter(watched, event);
        if (widget != this && !isAncestorOf(widget))
            return true;
        // The window's shortcuts stay silent: keys go to the gate's own controls.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReleaseGate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_theme.canvas());
}

} // namespace pinora
