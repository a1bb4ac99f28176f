#include "cards/menu/card_menu_view.h"

#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pinora {

namespace {

constexpr int kRowHeight = 28;
constexpr int kRowInset = 8;
constexpr int kRuleSpace = 4;

// One command row: the label on the left, the shortcut on the right; tinted on hover and
// focus, faded when disabled, red for a dangerous command.
class MenuRow : public QAbstractButton {
public:
    MenuRow(const MenuItem& item, QWidget* parent)
        : QAbstractButton(parent), m_shortcut(item.shortcut), m_danger(item.danger)
    {
        setText(item.label);
        setObjectName(QStringLiteral("menuItem-") + item.id);
        setAccessibleName(item.label);
        if (!item.shortcut.isEmpty())
            setAccessibleDescription(item.shortcut);
        setEnabled(!item.disabled);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const QString& shortcut() const { return m_shortcut; }
    bool danger() const { return m_danger; }

    QSize sizeHint() const override
    {
        const int label = QFontMetrics(theme::uiFont(13)).horizontalAdvance(text());
        const int keys =
            m_shortcut.isEmpty() ? 0 : 24 + QFontMetrics(theme::uiFont(12)).horizontalAdvance(m_shortcut);
        return {kRowInset + label + keys + kRowInset, kRowHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            p.setOpacity(0.4);
        if (isEnabled() && (underMouse() || hasFocus())) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::cardTint);
            p.drawRoundedRect(QRectF(rect()), theme::radius::button, theme::radius::button);
        }
        const QRect inner = rect().adjusted(kRowInset, 0, -kRowInset, 0);
        p.setFont(theme::uiFont(13));
        p.setPen(m_danger ? theme::danger : theme::ink);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());
        if (!m_shortcut.isEmpty()) {
            p.setFont(theme::uiFont(12));
            p.setPen(theme::inkFaint);
            p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_shortcut);
        }
    }

private:
    QString m_shortcut;
    bool m_danger;
};

// A 1-pixel line with 4 pixels of space above and below.
class MenuRule : public QWidget {
public:
    explicit MenuRule(QWidget* parent) : QWidget(parent) { setFixedHeight(2 * kRuleSpace + 1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, kRuleSpace, width(), 1), theme::line);
    }
};

} // namespace

// The panel's float shadow, drawn behind it by a widget that lets every press through.
class MenuShadow : public QWidget {
public:
    explicit MenuShadow(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void follow(const QRect& panel)
    {
        const int reach = int(std::ceil(theme::shadowReach(theme::Shadow::Float)));
        m_reach = reach;
        setGeometry(panel.adjusted(-reach, -reach, reach, reach));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        theme::paintShadow(p, QRectF(rect()).adjusted(m_reach, m_reach, -m_reach, -m_reach),
                           theme::radius::card, theme::Shadow::Float);
    }

private:
    int m_reach = 0;
};

CardMenuView::CardMenuView(QWidget* window)
    : QWidget(window), m_window(window), m_shadow(new MenuShadow(window))
{
    setObjectName(QStringLiteral("cardMenu"));
    setAccessibleName(QStringLiteral("Card actions"));
    // The window's shortcuts leave keys pressed inside the menu alone.
    setProperty(kMenuPanelProperty, true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    hide();
}

CardMenuView::~CardMenuView()
{
    qApp->removeEventFilter(this);
}

void CardMenuView::rebuild()
{
    // The rows of the last menu may still be on the stack (an item opening the next menu).
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    delete layout();
    m_buttons.clear();
    m_items.clear();
    m_footer = nullptr;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding + 1, kPadding + 1, kPadding + 1, kPadding + 1);
    column->setSpacing(0);
    bool first = true;
    for (const MenuSection& section : m_model.sections) {
        if (!first)
            column->addWidget(new MenuRule(this));
        first = false;
        if (!section.title.isEmpty()) {
            auto* title = new QLabel(section.title.toUpper(), this);
            QFont font = theme::uiFont(11, 500);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 11 * 0.06);
            title->setFont(font);
            title->setContentsMargins(kRowInset, 6, kRowInset, 2);
            title->setStyleSheet(
                QStringLiteral("QLabel{color:%1;background:transparent}").arg(theme::inkFaint.name()));
            title->setAccessibleName(section.title);
            column->addWidget(title);
        }
        for (const MenuItem& item : section.items) {
            auto* row = new MenuRow(item, this);
            row->installEventFilter(this);
            const int index = int(m_buttons.size());
            connect(row, &QAbstractButton::clicked, this, [this, index] { activate(index); });
            m_buttons.push_back(row);
            m_items.push_back(&item);
            column->addWidget(row);
        }
    }
    if (!m_model.footer.isEmpty()) {
        column->addWidget(new MenuRule(this));
        m_footer = new QLabel(m_model.footer, this);
        m_footer->setObjectName(QStringLiteral("cardMenuFooter"));
        m_footer->setFont(theme::uiFont(12));
        m_footer->setContentsMargins(kRowInset, 4, kRowInset, 4);
        m_footer->setStyleSheet(
            QStringLiteral("QLabel{color:%1;background:transparent}").arg(theme::inkMuted.name()));
        column->addWidget(m_footer);
    }
    // At least 220 pixels wide; rows fill the width.
    column->activate();
    const QSize hint = column->sizeHint();
    setFixedSize(std::max(kMinWidth, hint.width()), hint.height());
}

void CardMenuView::showModel(MenuModel model, const QPoint& globalPos)
{
    // The menu shown so far gives way without a word: this one replaces it.
    hidePanel();
    if (model.empty() || !m_window)
        return;
    m_model = std::move(model);
    rebuild();
    // Measured before it shows, so it never flashes at the wrong place.
    const QSize size = this->size();
    const QPoint at = m_window->mapFromGlobal(globalPos);
    const int left = std::max(kMargin, std::min(at.x(), m_window->width() - size.width() - kMargin));
    const int top = std::max(kMargin, std::min(at.y(), m_window->height() - size.height() - kMargin));
    move(left, top);
    m_shadow->follow(geometry());
    m_shadow->show();
    m_shadow->raise();
    show();
    raise();
    if (!m_focusBefore)
        m_focusBefore = QApplication::focusWidget();
    qApp->installEventFilter(this);
    // On the next frame the first enabled item takes the keyboard.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        const std::vector<int> enabled = enabledIndexes();
        if (!enabled.empty())
            focusItem(enabled.front());
        else
            setFocus(Qt::PopupFocusReason);
    });
}

void CardMenuView::dismiss()
{
    if (!isVisible())
        return;
    hidePanel();
    Q_EMIT dismissed();
}

void CardMenuView::hidePanel()
{
    if (!isVisible())
        return;
    qApp->removeEventFilter(this);
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    m_shadow->hide();
    if (hadFocus && m_focusBefore)
        m_focusBefore->setFocus(Qt::PopupFocusReason);
    m_focusBefore.clear();
}

void CardMenuView::activate(int index)
{
    if (index < 0 || index >= int(m_items.size()) || !m_buttons[size_t(index)]->isEnabled())
        return;
    // Closed first, then run: the command may open another menu or change the board.
    const std::function<void()> run = m_items[size_t(index)]->run;
    dismiss();
    if (run)
        run();
}

std::vector<int> CardMenuView::enabledIndexes() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isEnabled())
            out.push_back(int(i));
    return out;
}

int CardMenuView::focusedIndex() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->hasFocus())
            return int(i);
    return -1;
}

void CardMenuView::focusItem(int index)
{
    if (index >= 0 && index < int(m_buttons.size()))
        m_buttons[size_t(index)]->setFocus(Qt::TabFocusReason);
}

QAbstractButton* CardMenuView::itemButton(const QString& id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->id == id)
            return m_buttons[i];
    return nullptr;
}

QString CardMenuView::footerText() const
{
    return m_footer ? m_footer->text() : QString();
}

void CardMenuView::keyPressEvent(QKeyEvent* event)
{
    const std::vector<int> enabled = enabledIndexes();
    const int current = focusedIndex();
    const auto at = std::find(enabled.begin(), enabled.end(), current);
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        break;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (enabled.empty())
            break;
        const int n = int(enabled.size());
        int pos = at == enabled.end() ? (event->key() == Qt::Key_Down ? -1 : 0) : int(at - enabled.begin());
        pos = (pos + (event->key() == Qt::Key_Down ? 1 : -1) + n) % n;
        focusItem(enabled[size_t(pos)]);
        break;
    }
    case Qt::Key_Home:
        if (!enabled.empty())
            focusItem(enabled.front());
        break;
    case Qt::Key_End:
        if (!enabled.empty())
            focusItem(enabled.back());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(current);
        break;
    default:
        // Other keys stay inside the menu.
        break;
    }
    event->accept();
}

void CardMenuView::contextMenuEvent(QContextMenuEvent* event)
{
    // A secondary click inside the menu does nothing.
    event->accept();
}

bool CardMenuView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys aimed at a row are the menu's; Escape is, wherever the keyboard is.
        if (std::find(m_buttons.begin(), m_buttons.end(), watched) != m_buttons.end()) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isVisible()) {
            dismiss();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!isVisible())
            break;
        auto* e = static_cast<QMouseEvent*>(event);
        const QRect panel(mapToGlobal(QPoint(0, 0)), size());
        if (!panel.contains(e->globalPosition().toPoint()))
            dismiss();
        else if (e->button() != Qt::LeftButton)
            return true; // secondary and middle clicks inside do nothing
        break;
    }
    case QEvent::Wheel:
        dismiss();
        break;
    case QEvent::Resize:
        if (watched == m_window || (m_window && watched == m_window->window()))
            dismiss();
        break;
    case QEvent::WindowDeactivate:
        if (m_window && watched == m_window->window())
            dismiss();
        break;
    case QEvent::ApplicationDeactivate:
        dismiss();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CardMenuView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card,
                      theme::radius::card);
}

} // namespace pinora
