#include "canvas/notice_banner.h"

#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>

namespace pinora {

namespace {
constexpr int kShadowReach = 32; // room for the float shadow around the box
// The close cross is drawn 1.5 px wide on the icon's 14 px.
constexpr double kCloseStroke = 1.5 * 24 / 14;

} // namespace

namespace {

// The banner is a status region: screen readers read a new notice when they are done speaking.
QAccessibleInterface* bannerFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::NoticeBanner") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    return nullptr;
}

} // namespace

NoticeBanner::NoticeBanner(NoticeStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_text(new QLabel(this)), m_action(new QPushButton(this)),
      m_dismiss(new QPushButton(this)), m_enter(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("noticeBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    static const bool accessible = [] {
        QAccessible::installFactory(bannerFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setAccessibleName(QStringLiteral("Notice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kShadowReach + 14, kShadowReach + 8, kShadowReach + 8, kShadowReach + 8);
    layout->setSpacing(8);
    m_text->setFont(theme::uiFont(13));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, theme::ink);
    m_text->setPalette(pal);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(0);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_text, 1);
    m_text->installEventFilter(this);
    m_action->setFont(theme::uiFont(13, 600));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:6px;background:transparent;"
                                           "color:%1;padding:2px 6px}"
                                           "QPushButton:hover{background:#f1f1f1}")
                                .arg(theme::accent.name()));
    m_action->hide();
    layout->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] {
        const auto& notice = m_store.notice();
        const auto action = notice ? notice->action : nullptr;
        m_store.dismiss();
        if (action && *action)
            (*action)();
    });
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setIcon(QIcon(iconPixmap(Icon::Close, theme::inkMuted, 14, kCloseStroke)));
    m_dismiss->setIconSize(QSize(14, 14));
    m_dismiss->setFixedSize(24, 24);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:6px;background:transparent}"
                       "QPushButton:hover{background:#f1f1f1}"));
    layout->addWidget(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, &m_store, &NoticeStore::dismiss);

    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, &m_store, &NoticeStore::dismiss);

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1);
    setGraphicsEffect(m_opacity);
    m_enter->setDuration(theme::kNoticeEnterMs);
    m_enter->setEasingCurve(QEasingCurve::OutCubic);
    m_enter->setStartValue(0.0);
    m_enter->setEndValue(1.0);
    connect(m_enter, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_enterProgress = v.toDouble();
        m_opacity->setOpacity(m_enterProgress);
        place();
        update();
    });

    connect(&m_store, &NoticeStore::changed, this, &NoticeBanner::follow);
    parent->installEventFilter(this);
    hide();
    follow();
}

QString NoticeBanner::message() const
{
    return m_store.notice() ? m_store.notice()->message : QString();
}

void NoticeBanner::setAtBottom(bool bottom)
{
    m_atBottom = bottom;
    place();
}

void NoticeBanner::follow()
{
    const auto& notice = m_store.notice();
    if (!notice) {
        m_timeout.stop();
        m_shownId = 0;
        hide();
        return;
    }
    if (notice->id == m_shownId)
        return;
    m_shownId = notice->id;
    m_action->setText(notice->actionLabel);
    m_action->setAccessibleName(notice->actionLabel);
    m_action->setVisible(!notice->actionLabel.isEmpty());
    m_text->setToolTip(notice->message); // the line may be cut short
    elide();
    if (notice->lasting)
        m_timeout.stop();
    else
        m_timeout.start(); // a new notice restarts the time
    place();
    show();
    raise();
    m_enter->stop();
    m_enter->start();
    // Announced as a status (politely, after what is being read), not as an alert: the label
    // carries the whole message as its name.
    m_text->setAccessibleName(notice->message);
    QAccessibleEvent event(m_text, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void NoticeBanner::elide()
{
    // One line: a message too long for the banner ends in an ellipsis.
    const QString message = this->message();
    m_text->setText(m_text->fontMetrics().elidedText(message, Qt::ElideRight, std::max(0, m_text->width())));
}

void NoticeBanner::place()
{
    if (!parentWidget())
        return;
    const int pw = parentWidget()->width();
    const int boxWidth = std::min(int(pw * 0.9), kMaxWidth);
    const int boxHeight = 40;
    const int slide = int((1 - m_enterProgress) * -6);
    const int top = m_atBottom ? parentWidget()->height() - kBottomOffset - boxHeight : kTopOffset;
    setGeometry((pw - boxWidth) / 2 - kShadowReach, top - kShadowReach + slide, boxWidth + 2 * kShadowReach,
                boxHeight + 2 * kShadowReach);
}

bool NoticeBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    else if (watched == m_text && event->type() == QEvent::Resize)
        elide();
    return QWidget::eventFilter(watched, event);
}

void NoticeBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowReach, kShadowReach, -kShadowReach, -kShadowReach);
    theme::paintShadow(p, box, theme::radius::card, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
}

} // namespace pinora
