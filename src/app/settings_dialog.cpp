/*
 * Builds the settings overlay: a dimmed widget covering the whole window, holding a centred card
 * with a heading, a close button and a scroll area of sections (Canvas, Toolbar, Import, Backup
 * and, when updates run inside a host, About). Controls write only through the store's update with
 * a one-field patch, and follow() copies every settingsChanged back into them, so the store alone
 * decides what is shown. open() saves the focused widget, covers the window and installs an
 * application-wide event filter; close() removes that filter, returns the focus, hides, and resets
 * the sections and the scroll position. While open, the filter eats window shortcuts, keeps keys
 * inside the panel and blocks side mouse buttons and native gestures, and the panel is placed
 * again whenever the window resizes or the contents ask for a new layout.
 */
#include "app/settings_dialog.h"

#include "app/about_section.h"
#include "app/backup_section.h"
#include "app/dialog_button.h"
#include "app/header_bar.h"
#include "app/import_section.h"
#include "app/settings_controls.h"
#include "app/update_controller.h"
#include "canvas/icons.h"
#include "canvas/theme.h"
#include "document/settings.h"
#include "io/backup/backup_session.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pinora {

// The background choices in their shown order; each entry becomes one swatch named by its first
// string and valued by its second, and a stored background matching none of these values leaves
// every swatch unchosen.
const SettingsDialog::Swatch SettingsDialog::kSwatches[10] = {
    {"Grey", "#ececec"},   {"White", "#ffffff"}, {"Lavender", "#e9dffc"}, {"Green", "#e1f2d1"},
    {"Yellow", "#fcf0bf"}, {"Blue", "#d8e2f7"},  {"Coral", "#fbdcd8"},    {"Teal", "#d5efe9"},
    {"Slate", "#e2e5eb"},  {"Sand", "#efe6d6"},
};

namespace {

// placePanel counts this height and kHeadingGap when sizing the panel, so they must stay equal to
// what the constructor's heading row and column spacing use.
constexpr int kHeadingHeight = 32;
constexpr int kHeadingGap = 16;
constexpr int kSectionGap = 20;
// Also the vertical margin ensureWidgetVisible leaves around a widget reached by Tab.
constexpr int kRowGap = 12;
constexpr int kLabelGap = 16;

// The panel is a dialog named by its heading.
class PanelAccessible : public QAccessibleWidget {
public:
    // The panel is exposed with the Dialog role instead of the default one for a plain widget.
    explicit PanelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Only the modal flag is added; the rest of the state comes from the base.
        s.modal = true;
        return s;
    }
};

// Qt asks each installed factory with the object's class name; answering only for SettingsPanel
// and returning nullptr otherwise leaves every other object to the default interfaces.
QAccessibleInterface* panelFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::SettingsPanel"))
        if (auto* w = qobject_cast<SettingsPanel*>(object))
            return new PanelAccessible(w);
    return nullptr;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(theme::uiFont(13));
    label->setStyleSheet(QStringLiteral("color:#111111"));
    return label;
}

// A row: the label at the left, its control at the right.
QHBoxLayout* row(const QString& label, QWidget* parent)
{
    // The stretch comes after the label, so the control the caller adds next is pushed to the
    // right edge; the layout has no parent until the caller adds it to one.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kLabelGap);
    line->addWidget(rowLabel(label, parent));
    line->addStretch(1);
    return line;
}

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

} // namespace

// ---- Panel ---------------------------------------------------------------------------------------

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs its initialiser once, so the factory is installed on the first
    // panel only, however many panels are made.
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("settingsPanel"));
    setAccessibleName(QStringLiteral("Settings"));
    // It takes the focus when the dialog opens, but is no stop of its own for Tab.
    setFocusPolicy(Qt::ClickFocus);
}

// Walks the focus chain from the widget after the panel back round to the panel, keeping
// descendants that are visible within it, enabled and open to Tab; the order is the chain's order,
// and the panel itself is never included.
QList<QWidget*> SettingsPanel::tabStops() const
{
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    return stops;
}

bool SettingsPanel::focusNextPrevChild(bool next)
{
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty())
        return false;
    // Adding size - 1 instead of subtracting 1 keeps the index non-negative: with 3 stops and
    // focus at 0, backwards gives (0 + 2) % 3 = 2, and forwards from 2 gives (2 + 1) % 3 = 0.
    // Focus outside the list, such as on the panel, goes to the first stop or the last.
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    QWidget* target = stops[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Only widgets in the scrolled contents are brought into view; the close button in the heading
    // is always visible.
    if (m_scroll && m_scroll->widget() && m_scroll->widget()->isAncestorOf(target))
        m_scroll->ensureWidgetVisible(target, 0, kRowGap);
    return true;
}

void SettingsPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    // The half-pixel inset puts the 1 px stroke on pixel centres so it stays crisp under
    // antialiasing, and the radius shrinks by the same half pixel to keep the outer curve.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::dialog - 0.5,
                      theme::radius::dialog - 0.5);
}

void SettingsPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepting stops the press from going up to the overlay, whose mousePressEvent closes on
    // presses outside the panel.
    event->accept(); // presses inside never close the dialog
}

// ---- Dialog --------------------------------------------------------------------------------------

SettingsDialog::SettingsDialog(const SettingsDialogParts& parts, QWidget* window)
    : QWidget(window), m_settings(parts.settings),
      m_picker([this](const OpenFileRequest& request) { return pickFileToOpen(this->window(), request); })
{
    setObjectName(QStringLiteral("settingsOverlay"));
    // The overlay starts hidden; only open() shows it.
    hide();
    // The session is a child of the dialog and lives as long as it.
    m_session = new BackupSession(parts.host, parts.board, parts.settings, parts.assets, parts.sweep, this);

    m_panel = new SettingsPanel(this);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kHeadingGap);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(kLabelGap);
    m_heading = new QLabel(QStringLiteral("Settings"), m_panel);
    QFont title = theme::uiFont(15, 600);
    title.setLetterSpacing(QFont::AbsoluteSpacing, theme::kTightSpacing * 15);
    m_heading->setFont(title);
    m_heading->setStyleSheet(QStringLiteral("color:#111111"));
    m_close = new QToolButton(m_panel);
    m_close->setAccessibleName(QStringLiteral("Close settings"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setIcon(lineIcon(Icon::Close, theme::ink, 16));
    m_close->setIconSize(QSize(16, 16));
    m_close->setFixedSize(32, 32);
    m_close->setAutoRaise(true);
    // StrongFocus makes the close button a Tab stop inside the panel.
    m_close->setFocusPolicy(Qt::StrongFocus);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:6px;background:transparent}"
                                          "QToolButton:hover{background:#f1f1f1}"
                                          "QToolButton:focus{border:2px solid #7c6cf6}"));
    heading->addWidget(m_heading);
    heading->addStretch(1);
    heading->addWidget(m_close);
    m_heading->setFixedHeight(kHeadingHeight);
    column->addLayout(heading);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // No focus, so the scroll area is never a Tab stop and never takes the panel's keys.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
    // No parent here; setWidget below reparents the contents into the viewport.
    m_contents = new QWidget;
    m_contents->setObjectName(QStringLiteral("settingsContents"));
    m_contents->setStyleSheet(QStringLiteral("#settingsContents{background:transparent}"));
    auto* sections = new QVBoxLayout(m_contents);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(kSectionGap);
    sections->addWidget(buildCanvasSection());
    sections->addWidget(buildToolbarSection());
    m_import = new MilanoteImportSection(parts.board, parts.assets, parts.notices, parts.canvas, m_picker);
    sections->addWidget(section(QStringLiteral("Import"), m_import));
    m_backup = new BackupSection(*m_session, m_picker);
    sections->addWidget(section(QStringLiteral("Backup"), m_backup));
    if (parts.updates && parts.updates->insideHost())
        sections->addWidget(section(QStringLiteral("About"), new AboutSection(*parts.updates)));
    sections->addStretch(1);
    m_scroll->setWidget(m_contents);
    // With no background fill on the viewport or the contents, the panel's rounded card shows
    // through behind the sections.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_contents->setAutoFillBackground(false);
    // Lets focusNextPrevChild scroll a newly focused widget into view.
    m_panel->setScrollArea(m_scroll);
    column->addWidget(m_scroll, 1);

    connect(m_close, &QToolButton::clicked, this, &SettingsDialog::close);
    connect(m_import, &MilanoteImportSection::imported, this, &SettingsDialog::close);
    connect(m_session, &BackupSession::restored, this, &SettingsDialog::close);
    connect(&m_settings, &SettingsStore::settingsChanged, this, &SettingsDialog::follow);
    // The signal only reports later changes, so the controls are filled once from the current
    // settings.
    follow(m_settings.settings());

    // These two filters stay for the dialog's whole life, unlike the application filter that
    // open() installs; the contents one hears layout requests, the window one hears resizes.
    m_contents->installEventFilter(this);
    window->installEventFilter(this);
    setGeometry(window->rect());
}

SettingsDialog::~SettingsDialog()
{
    // Removes the application filter in case the dialog is destroyed while open; Qt ignores the
    // request when the filter is not installed.
    qApp->removeEventFilter(this);
}

QWidget* SettingsDialog::section(const QString& title, QWidget* contents)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowGap);
    auto* label = new QLabel(title, box);
    QFont font = theme::uiFont(11, 600);
    // An 11 px, semibold, uppercase grey title above the contents; the contents are reparented
    // into the returned box, which the caller's layout then owns.
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, theme::kWideSpacing * 11);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:#9b9b9b"));
    column->addWidget(label);
    contents->setParent(box);
    column->addWidget(contents);
    return box;
}

QWidget* SettingsDialog::buildCanvasSection()
{
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowGap);

    auto* background = row(QStringLiteral("Background"), rows);
    m_background = new RadioGroup(QStringLiteral("Background colour"), RadioGroup::Look::Swatches, rows);
    for (const Swatch& s : kSwatches)
        m_background->addSwatch(QString::fromLatin1(s.name), QString::fromLatin1(s.value));
    background->addWidget(m_background);
    column->addLayout(background);

    auto* pattern = row(QStringLiteral("Pattern"), rows);
    m_pattern = new RadioGroup(QStringLiteral("Canvas pattern"), RadioGroup::Look::Segments, rows);
    m_pattern->addSegment(QStringLiteral("Dots"), QStringLiteral("dots"));
    m_pattern->addSegment(QStringLiteral("None"), QStringLiteral("none"));
    pattern->addWidget(m_pattern);
    column->addLayout(pattern);

    // The controls write on chosen, which setValue never emits, so follow() setting them from the
    // store does not feed back into another update.
    connect(m_background, &RadioGroup::chosen, this,
            [this](const QString& value) { m_settings.update(SettingsPatch{.canvasBackground = value}); });
    connect(m_pattern, &RadioGroup::chosen, this,
            [this](const QString& value) { m_settings.update(SettingsPatch{.canvasPattern = value}); });
    return section(QStringLiteral("Canvas"), rows);
}

QWidget* SettingsDialog::buildToolbarSection()
{
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowGap);

    auto* position = row(QStringLiteral("Position"), rows);
    m_position = new RadioGroup(QStringLiteral("Toolbar position"), RadioGroup::Look::Segments, rows);
    m_position->addSegment(QStringLiteral("Left"), QStringLiteral("left"));
    m_position->addSegment(QStringLiteral("Top"), QStringLiteral("top"));
    m_position->addSegment(QStringLiteral("Right"), QStringLiteral("right"));
    m_position->addSegment(QStringLiteral("Bottom"), QStringLiteral("bottom"));
    position->addWidget(m_position);
    column->addLayout(position);

    auto* icons = row(QStringLiteral("Show icons only"), rows);
    m_iconsOnly = new SwitchBox(QStringLiteral("Show icons only"), rows);
    icons->addWidget(m_iconsOnly);
    column->addLayout(icons);

    auto* order = row(QStringLiteral("Order"), rows);
    auto* hint = hintLabel(QStringLiteral("Drag a tool along the toolbar to move it."), rows);
    hint->setWordWrap(false);
    m_reset = dialogButton(QStringLiteral("Reset"), ButtonLook::Plain, rows);
    m_reset->setToolTip(QStringLiteral("Put the tools back in their first order"));
    auto* control = new QHBoxLayout;
    control->setSpacing(8);
    control->addWidget(hint);
    control->addWidget(m_reset);
    order->addLayout(control);
    column->addLayout(order);

    connect(m_position, &RadioGroup::chosen, this,
            [this](const QString& value) { m_settings.update(SettingsPatch{.toolbarPosition = value}); });
    // clicked, unlike toggled, is not emitted by setChecked, so follow() can set the switch
    // without writing the setting again.
    connect(m_iconsOnly, &QCheckBox::clicked, this,
            [this](bool on) { m_settings.update(SettingsPatch{.toolbarIconsOnly = on}); });
    connect(m_reset, &QPushButton::clicked, this,
            [this] { m_settings.update(SettingsPatch{.toolbarOrder = Settings::defaultToolOrder()}); });
    return section(QStringLiteral("Toolbar"), rows);
}

void SettingsDialog::follow(const Settings& settings)
{
    m_background->setValue(settings.canvasBackground);
    m_pattern->setValue(settings.canvasPattern);
    m_position->setValue(settings.toolbarPosition);
    m_iconsOnly->setChecked(settings.toolbarIconsOnly);
    // Reset is enabled only while the stored order differs from the default order.
    m_reset->setEnabled(settings.toolbarOrder != Settings::defaultToolOrder());
}

void SettingsDialog::setOpener(DialogButton* button)
{
    m_opener = button;
    // The button is kept so open and close can mark it expanded or collapsed.
    connect(button, &QAbstractButton::clicked, this, &SettingsDialog::open);
}

void SettingsDialog::attachTo(HeaderBar& header)
{
    setOpener(header.settingsButton());
}

void SettingsDialog::open()
{
    // A second open while open does nothing, so the saved focus is not overwritten with the
    // dialog's own widget.
    if (isOpen())
        return;
    m_focusBefore = QApplication::focusWidget();
    // The overlay is sized to the window first because placePanel measures against the overlay's
    // own width and height.
    setGeometry(parentWidget()->rect());
    placePanel();
    show();
    raise();
    // Installed last, so it hears every event of the window before any other listener.
    qApp->installEventFilter(this);
    // ClickFocus still allows focus set from code, so the panel holds the keys without being a Tab
    // stop.
    m_panel->setFocus(Qt::OtherFocusReason);
    if (m_opener)
        m_opener->setExpanded(true);
    Q_EMIT openChanged(true);
}

void SettingsDialog::close()
{
    if (!isOpen())
        return;
    // The filter goes first, so restoring the focus and hiding happen without this dialog
    // intercepting their events.
    qApp->removeEventFilter(this);
    // The focus goes back before the dialog hides: hiding the widget that holds it would pass
    // it on as Tab does, and Tab into the canvas lands on a card and pans the view to it.
    if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    m_focusBefore = nullptr;
    hide();
    // Each section drops its per-opening state, and the scroll returns to the top for the next
    // opening.
    m_import->dialogClosed();
    m_backup->dialogClosed();
    m_scroll->verticalScrollBar()->setValue(0);
    if (m_opener)
        m_opener->setExpanded(false);
    Q_EMIT openChanged(false);
}

void SettingsDialog::placePanel()
{
    // The width is kMaxWidth at most, less when the overlay lacks room for the padding on both
    // sides, and never below 0.
    const int width = std::max(0, std::min(kMaxWidth, this->width() - 2 * kOverlayPadding));
    const int inner = width - 2 * kPadding;
    int contents = m_contents->heightForWidth(inner);
    // heightForWidth returns -1 when the contents do not trade height for width, so the size hint
    // is used then.
    if (contents < 0)
        contents = m_contents->sizeHint().height();
    const int full = 2 * kPadding + kHeadingHeight + kHeadingGap + contents;
    // Capping at the overlay's height leaves taller contents to the scroll area.
    const int height = std::max(0, std::min(full, this->height() - 2 * kOverlayPadding));
    // Integer halving gives any odd pixel to the right or bottom: an 801 px overlay with a 500 px
    // panel puts it at x 150, leaving 151 px at the right.
    const QRect placed((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    // Every status or progress text asks for a layout; when the panel stays where it is, the
    // dim and the shadow around it stay too, and the board under them is not drawn again.
    if (placed == m_panel->geometry())
        return;
    m_panel->setGeometry(placed);
    // Repaints the dim and the shadow at the panel's new place.
    update();
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_contents && event->type() == QEvent::LayoutRequest) {
        // A status line or the confirmation came or went.
        QMetaObject::invokeMethod(this, &SettingsDialog::placePanel, Qt::QueuedConnection);
        return false;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The overlay follows the window even while closed; when open it is raised again once the
        // window's own resize work is done.
        setGeometry(parentWidget()->rect());
        placePanel();
        // The window puts its header and banner on top when it resizes; we go above them after.
        if (isOpen())
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        return false;
    }
    // From here on, events are touched only while the dialog is open and only for widgets.
    if (!isOpen() || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != window())
        return false; // other windows (a file picker) keep their keys
    return filterWhileOpen(target, event);
}

bool SettingsDialog::filterWhileOpen(QWidget* target, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // No shortcut of the window takes a key while the dialog is open; quitting still works.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Quit))
            return false;
        // An accepted ShortcutOverride tells Qt the key is wanted as a key press, so no window
        // shortcut fires; returning true also keeps it from anyone else.
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepted, or the application would offer it to the parents next.
        if (key->key() == Qt::Key_Escape) {
            // Escape closes on the press alone; the release is eaten.
            if (event->type() == QEvent::KeyPress)
                close();
        } else if (target == m_panel || m_panel->isAncestorOf(target)) {
            deliverInside(target, event);
        } else {
            // A key aimed at a widget outside the panel is dropped, and the panel takes the focus
            // back so the next key lands inside.
            m_panel->setFocus(Qt::OtherFocusReason);
        }
        event->accept();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // The side buttons would move between boards behind the dialog.
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // Every other button passes on, so the panel and the overlay still get their clicks.
        return button == Qt::BackButton || button == Qt::ForwardButton;
    }
    case QEvent::NativeGesture:
        // Native gestures are eaten whole, so none reaches the window behind the dialog.
        return true;
    default:
        return false;
    }
}

void SettingsDialog::deliverInside(QWidget* target, QEvent* event)
{
    // The key goes to its widget and up its parents to the panel, as the application would
    // send it, but past no other listener of the window.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        // Accepted again before each widget, because a widget ignores what it does not handle; it
        // goes up until one handles and accepts it, or the panel has had it.
        event->accept();
        // QWidget::event is protected but QObject::event is public, so the call goes through
        // QObject and still reaches each widget's override, bypassing installed filters.
        if (static_cast<QObject*>(w)->event(event) && event->isAccepted())
            break;
        if (w == m_panel)
            break;
    }
}

void SettingsDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole overlay is dimmed with ink at 20% opacity, then the floating shadow is drawn round
    // the panel, whose card paints on top.
    p.fillRect(rect(), theme::withAlpha(theme::ink, 0.2));
    p.setRenderHint(QPainter::Antialiasing);
    theme::paintShadow(p, QRectF(m_panel->geometry()), theme::radius::dialog, theme::Shadow::Float);
}

void SettingsDialog::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Presses inside the panel are accepted there, so what reaches here outside it closes the
    // dialog.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void SettingsDialog::wheelEvent(QWheelEvent* event)
{
    // Accepted, so the wheel event does not go up to the window.
    event->accept(); // the canvas behind does not scroll or zoom
}

void SettingsDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted, so no context menu opens from the window behind.
    event->accept();
}

} // namespace pinora
