#include "app/search_panel.h"

#include "app/dialog_button.h"
#include "app/search_rows.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/theme.h"
#include "document/board_store.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pinora {

namespace {

constexpr int kFieldHeight = 36;
constexpr int kFieldInset = 12;
constexpr double kMaxHeightShare = 0.6;

const QString kPrompt = QStringLiteral("Search boards and cards");
const QString kRecent = QStringLiteral("Recently viewed");

// The floating shadow under the panel; presses go through it.
class PanelShadow : public QWidget {
public:
    explicit PanelShadow(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void follow(const QRect& panel)
    {
        m_reach = int(std::ceil(theme::shadowReach(theme::Shadow::Float)));
        setGeometry(panel.adjusted(-m_reach, -m_reach, m_reach, m_reach));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        theme::paintShadow(p, QRectF(rect()).adjusted(m_reach, m_reach, -m_reach, -m_reach),
                           theme::radius::dialog, theme::Shadow::Float);
    }

private:
    int m_reach = 0;
};

// The panel is a dialog to assistive technology.
QAccessibleInterface* panelFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::SearchPanel") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

QPainterPath roundedBox(const QRectF& box)
{
    QPainterPath path;
    path.addRoundedRect(box, theme::radius::dialog, theme::radius::dialog);
    return path;
}

} // namespace

SearchPanel::SearchPanel(BoardStore& store, DialogButton& button, QWidget* parent)
    : QWidget(parent), m_store(store), m_button(&button), m_shadow(new PanelShadow(parent)),
      m_fieldBox(new QWidget(this)), m_field(new QLineEdit(m_fieldBox)), m_heading(new QLabel(kRecent, this)),
      m_empty(new QLabel(this)), m_list(new QListView(this)), m_model(new SearchRowsModel(this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("searchPanel"));
    setAccessibleName(QStringLiteral("Search"));
    // The window's shortcuts leave keys pressed inside the panel alone.
    setProperty(kMenuPanelProperty, true);
    button.setProperty(kSearchButtonProperty, true);
    hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1); // inside the border
    column->setSpacing(0);

    auto* fieldRow = new QVBoxLayout(m_fieldBox);
    fieldRow->setContentsMargins(kFieldInset - 1, kFieldInset - 1, kFieldInset - 1, kFieldInset);
    fieldRow->addWidget(m_field);
    m_field->setPlaceholderText(kPrompt);
    m_field->setAccessibleName(kPrompt);
    m_field->setFont(theme::uiFont(14));
    m_field->setFixedHeight(kFieldHeight);
    m_field->setFrame(false);
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit{background:#ffffff;color:#111111;border:1px solid #e2e2e2;"
                       "border-radius:8px;padding:0 10px}"
                       "QLineEdit:focus{border-color:#cbcbcb}"));
    column->addWidget(m_fieldBox);

    QFont heading = theme::uiFont(11, 600);
    heading.setCapitalization(QFont::AllUppercase);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 11 * 0.06);
    m_heading->setFont(heading);
    m_heading->setAccessibleName(kRecent);
    m_heading->setStyleSheet(QStringLiteral("QLabel{background:#f1f1f1;color:#9b9b9b;padding:6px 16px}"));
    column->addWidget(m_heading);

    m_empty->setFont(theme::uiFont(13));
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("QLabel{color:#9b9b9b;padding:12px 16px}"));
    column->addWidget(m_empty);

    m_list->setModel(m_model);
    m_list->setItemDelegate(new SearchRowDelegate(
        *m_model,
        [this](const QWidget* on) {
            return roundedBox(QRectF(rect()).adjusted(1, 1, -1, -1))
                .translated(-on->mapTo(this, QPoint(0, 0)));
        },
        m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none}"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_list, 1);

    connect(m_field, &QLineEdit::textChanged, this, &SearchPanel::recompute);
    connect(m_list, &QListView::entered, this,
            [this](const QModelIndex& index) { m_model->setActive(index.row()); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(&button, &QAbstractButton::clicked, this, &SearchPanel::toggle);
    connect(&m_store, &BoardStore::stateChanged, this, [this](const State& s, const State& previous) {
        if (m_open && (!s.boards.sameAs(previous.boards) || !s.nodesByBoard.sameAs(previous.nodesByBoard) ||
                       s.recentBoardIds != previous.recentBoardIds))
            recompute();
    });
    // Ctrl+F is heard anywhere in the window, whatever has the focus.
    qApp->installEventFilter(this);
}

SearchPanel::~SearchPanel()
{
    qApp->removeEventFilter(this);
}

int SearchPanel::activeRow() const
{
    return m_model->active();
}

bool SearchPanel::isSearchShortcut(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_F && (mods & (Qt::ControlModifier | Qt::MetaModifier)) &&
           !(mods & (Qt::AltModifier | Qt::ShiftModifier));
}

void SearchPanel::toggle()
{
    m_open ? dismiss() : open();
}

void SearchPanel::open()
{
    if (m_open) {
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    m_returnFocus = focus && !isAncestorOf(focus) ? focus : nullptr;
    m_open = true;
    // From now on the panel hears keys before every other listener in the window.
    qApp->installEventFilter(this);
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    recompute();
    m_shadow->show();
    show();
    place();
    if (m_button)
        m_button->setExpanded(true);
    m_field->setFocus(Qt::PopupFocusReason);
}

void SearchPanel::dismiss()
{
    if (!m_open)
        return;
    m_open = false;
    hide();
    m_shadow->hide();
    if (m_button)
        m_button->setExpanded(false);
    if (m_returnFocus && m_returnFocus->isVisible())
        m_returnFocus->setFocus(Qt::PopupFocusReason);
}

void SearchPanel::place()
{
    QWidget* root = parentWidget();
    if (!m_open || !root || !m_button)
        return;
    const QRect button(m_button->mapTo(root, QPoint(0, 0)), m_button->size());
    const int buttonBottom = button.bottom() + 1;
    const int width = std::max(0, std::min(kWidth, root->width() - 2 * kMargin));
    const int right = std::min(button.right() + 1, root->width() - kMargin);
    const int maxHeight =
        std::min(int(root->height() * kMaxHeightShare), root->height() - (buttonBottom + 12));

    int content = 2 + m_fieldBox->sizeHint().height();
    if (m_heading->isVisibleTo(this))
        content += m_heading->sizeHint().height();
    if (m_empty->isVisibleTo(this))
        content += m_empty->heightForWidth(width - 2);
    if (m_list->isVisibleTo(this))
        for (const SearchRow& row : m_model->rows())
            content += SearchRowDelegate::rowHeight(row);
    setGeometry(right - width, buttonBottom + kMargin, width, std::max(0, std::min(content, maxHeight)));
    static_cast<PanelShadow*>(m_shadow)->follow(geometry());
    m_shadow->raise();
    raise();
}

void SearchPanel::recompute()
{
    const State& s = m_store.state();
    const SearchQuery query(m_field->text());
    m_hits = searchDocument(s, query, m_cache);
    std::vector<SearchRow> rows;
    rows.reserve(m_hits.size());
    for (const SearchHit& hit : m_hits)
        rows.push_back(makeSearchRow(s, hit, query.words()));
    m_model->setRows(std::move(rows));

    const bool empty = m_hits.empty();
    m_heading->setVisible(query.isEmpty() && !empty);
    m_list->setVisible(!empty);
    m_list->setAccessibleName(query.isEmpty() ? kRecent : QStringLiteral("Results"));
    m_list->scrollToTop();
    m_empty->setVisible(empty);
    m_empty->setText(query.isEmpty()
                         ? QStringLiteral("Type to find a board by name or a card by its text.")
                         : QStringLiteral("No results for \u201c%1\u201d").arg(m_field->text().trimmed()));
    place();
}

void SearchPanel::moveActive(int step)
{
    const int count = int(m_model->rows().size());
    if (count == 0)
        return;
    const int next = ((m_model->active() + step) % count + count) % count;
    m_model->setActive(next);
    m_list->scrollTo(m_model->index(next), QAbstractItemView::EnsureVisible);
}

void SearchPanel::openRow(int row)
{
    if (row < 0 || size_t(row) >= m_hits.size())
        return;
    const SearchHit hit = m_hits[size_t(row)];
    dismiss();
    openSearchHit(m_store, hit);
}

bool SearchPanel::inWindow(QObject* watched) const
{
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window();
}

bool SearchPanel::onSearchButton(QWidget* widget) const
{
    for (; widget; widget = widget->parentWidget())
        if (widget->property(kSearchButtonProperty).toBool())
            return true;
    return false;
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        if (!inWindow(watched) || !parentWidget()->isVisible())
            break;
        // A press is looked at once, where it was sent (not again on its way up the parents).
        if (QApplication::focusWidget() && watched != QApplication::focusWidget())
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool escape = m_open && key->key() == Qt::Key_Escape;
        if (!isSearchShortcut(*key) && !escape) {
            if (m_open && watched == m_field && event->type() == QEvent::KeyPress)
                switch (key->key()) {
                case Qt::Key_Down:
                    moveActive(1);
                    return true;
                case Qt::Key_Up:
                    moveActive(-1);
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    openRow(m_model->active());
                    return true;
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                    return true; // the focus stays in the panel
                default:
                    break;
                }
            break;
        }
        // Claimed before any shortcut can take it; the press that follows acts.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            if (escape)
                dismiss();
            else
                open();
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!m_open || !inWindow(watched))
            break;
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(at) &&
            !onSearchButton(static_cast<QWidget*>(watched)))
            dismiss();
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        if (m_open && (watched == m_button || watched == parentWidget()))
            place();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    p.drawPath(roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace pinora
