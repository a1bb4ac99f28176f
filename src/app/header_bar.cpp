/*
 * Builds the header over the canvas and keeps it in step with the board store. A change to the
 * boards or to the current board rebuilds the breadcrumb and back button. A change of drop target
 * repaints the highlight. Undo history changes enable or disable undo and redo. The back button
 * and the crumbs carry their board id in a property, which clicks, dropBoardIdAt and the highlight
 * all read. BoardNameField swaps a display button for a line edit while renaming and commits the
 * name through the store.
 */
#include "app/header_bar.h"

#include "app/dialog_button.h"

#include "canvas/canvas_view.h"
#include "canvas/focus_when_shown.h"
#include "canvas/icons.h"
#include "canvas/key_text.h"
#include "canvas/theme.h"
#include "canvas/zoom_control.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/undo_history.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>

namespace pinora {

namespace {

// The brand mark, the gradient wordmark and the separator after them.
class BrandBlock : public QWidget {
public:
    explicit BrandBlock(QWidget* parent) : QWidget(parent)
    {
        // Decorative only: mouse events pass through to the header.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_font = theme::uiFont(16, 700);
        // Tracking of -0.045 em at 16 px, that is -0.72 px per letter.
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, -0.045 * 16);
        const double text = QFontMetricsF(m_font).horizontalAdvance(QStringLiteral("Pinora")) + 0.05 * 16;
        // Example: an advance of 59.3 px plus 0.8 gives 60.1, rounded up to 60, so the block is
        // 22+8+60+12+1+8 = 111 px wide.
        m_textWidth = int(std::ceil(text));
        // mark, 8, wordmark, 12 before the separator, separator, 8 after the block.
        setFixedSize(22 + 8 + m_textWidth + 12 + 1 + 8, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double cy = height() / 2.0;
        // The 22 px square mark is centred vertically.
        paintBrandMark(p, QRectF(0, cy - 11, 22, 22));
        QPainterPath text;
        const QFontMetricsF fm(m_font);
        const double x = 22 + 8;
        // The baseline is placed so that ascent minus descent is centred on the middle line.
        text.addText(QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), m_font, QStringLiteral("Pinora"));
        // The gradient spans exactly the measured wordmark width, so its stops run from orange to
        // blue across the text at any size.
        QLinearGradient g(x, 0, x + m_textWidth, 0);
        g.setColorAt(0, theme::brandOrange);
        g.setColorAt(0.35, theme::brandPink);
        g.setColorAt(0.68, theme::brandPurple);
        g.setColorAt(1, theme::brandBlue);
        p.fillPath(text, g);
        // The 1 px separator, 20 px tall, sits 12 px after the wordmark, matching the width
        // reserved in the constructor.
        p.fillRect(QRectF(x + m_textWidth + 12, cy - 10, 1, 20), theme::lineStrong);
    }

private:
    QFont m_font;
    int m_textWidth = 0;
};

// The shared look of the header's icon buttons.
template <typename Button> Button* styledIconButton(Button* b, const QString& label, const QIcon& icon)
{
    // The label serves as both accessible name and tooltip; callers may replace the tooltip
    // afterwards, as search, undo and redo do.
    b->setAccessibleName(label);
    b->setToolTip(label);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(32, 32);
    b->setAutoRaise(true);
    // Tab focus only, so a mouse click does not move keyboard focus onto the button.
    b->setFocusPolicy(Qt::TabFocus);
    b->setCursor(Qt::PointingHandCursor);
    // The dropTarget selector draws the highlight that applyDropHighlight switches; it takes
    // effect only after a repolish.
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:6px;background:transparent}"
                                    "QToolButton:hover:enabled{background:#f1f1f1}"
                                    "QToolButton[dropTarget=\"true\"]{background:rgba(124,108,246,38);"
                                    "border:2px solid rgba(124,108,246,102)}"));
    return b;
}

QToolButton* iconButton(QWidget* parent, const QString& label, Icon icon)
{
    return styledIconButton(new QToolButton(parent), label, lineIcon(icon, theme::ink, 16));
}

// The crumbs carry the same dropTarget highlight as the icon buttons.
const QString kCrumbStyle =
    QStringLiteral("QPushButton{border:none;border-radius:6px;padding:4px "
                   "6px;color:#5c5c5c;background:transparent;text-align:left}"
                   "QPushButton:hover{color:#111111;background:#f1f1f1}"
                   "QPushButton[dropTarget=\"true\"]{color:#111111;background:rgba(124,108,246,38);"
                   "border:2px solid rgba(124,108,246,102)}");

} // namespace

// ---- Board-name field ------------------------------------------------------------------------------

BoardNameField::BoardNameField(BoardStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_display(new QPushButton(this)), m_field(new QLineEdit(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_display);
    row->addWidget(m_field);
    m_display->setToolTip(QStringLiteral("Rename board"));
    m_display->setAccessibleDescription(QStringLiteral("Rename board"));
    m_display->setFont(theme::uiFont(13, 500));
    m_display->setMaximumWidth(kMaxWidth);
    m_display->setCursor(Qt::PointingHandCursor);
    m_display->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:6px;padding:4px 6px;color:#111111;"
                       "background:transparent;text-align:left}"
                       "QPushButton:hover{background:#f1f1f1}"));
    m_field->setAccessibleName(QStringLiteral("Board name"));
    m_field->setFont(theme::uiFont(13, 500));
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit{background:#ffffff;border:1px solid #cbcbcb;border-radius:6px;"
                       "padding:3px 5px;color:#111111}"));
    m_field->hide();
    m_field->installEventFilter(this);
    connect(m_display, &QPushButton::clicked, this, &BoardNameField::startEditing);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_pending = text;
        fitField();
    });
}

void BoardNameField::showBoard(const QString& boardId, const QString& name)
{
    // Showing another board drops an edit in progress without committing it; refreshing the same
    // board leaves the field open.
    if (boardId != m_boardId && m_editing) {
        m_editing = false; // a new board starts in display mode
        m_field->hide();
        m_display->show();
    }
    m_boardId = boardId;
    m_name = name;
    const QFontMetricsF fm(m_display->font());
    // Elided to the maximum width less 12 px for the button's 6 px side padding.
    m_display->setText(fm.elidedText(name, Qt::ElideRight, kMaxWidth - 12));
    // Announced by the board's whole name; what pressing it does is its description.
    m_display->setAccessibleName(name);
}

void BoardNameField::startEditing()
{
    // Editing starts from the stored name, not from text left over from an earlier edit.
    m_pending = m_name;
    m_editing = true;
    m_field->setText(m_pending);
    fitField();
    m_display->hide();
    m_field->show();
    // On the next frame, then again while it does not take the focus.
    QTimer::singleShot(0, this, [this] {
        // The lambda yields no widget once editing has ended.
        focusWhenShown(
            this, [this]() -> QWidget* { return m_editing ? m_field : nullptr; }, selectAllText);
    });
}

void BoardNameField::fitField()
{
    const QFontMetricsF fm(m_field->font());
    const double ch = fm.horizontalAdvance(QLatin1Char('0'));
    // At least 4 characters plus 2 spare, in digit widths, plus 12 px of padding, capped at
    // kMaxWidth. Example: "Roadmap" with a 7 px digit gives ceil(9 × 7) + 12 = 75 px.
    const int chars = int(std::max<qsizetype>(m_pending.size(), 4)) + 2;
    m_field->setFixedWidth(std::min(kMaxWidth, int(std::ceil(chars * ch)) + 12));
}

void BoardNameField::finish(bool commit)
{
    // A second call does nothing, so a FocusOut that follows Enter or Escape cannot commit again.
    if (!m_editing)
        return;
    m_editing = false;
    m_field->hide();
    m_display->show();
    // The name as typed: the store trims it and leaves an unchanged name alone.
    if (commit)
        m_store.renameBoard(m_boardId, m_pending);
}

bool BoardNameField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && m_editing) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                finish(true);
                // Consumed, so the line edit never sees Enter.
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Escape restores the stored name, so nothing typed survives, then closes without
                // committing.
                m_pending = m_name;
                finish(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field commits, just as Enter does.
            finish(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Header bar ---------------------------------------------------------------------------------------

HeaderBar::HeaderBar(BoardStore& store, CanvasView& canvas, theme::CanvasTheme& theme, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme)
{
    setObjectName(QStringLiteral("header"));
    setFixedHeight(kHeight);
    // Blurring what lies under the header costs a pan frame of 2,000 cards about 0.7 ms.
    setBackdropBlur(true);
    m_row = new QHBoxLayout(this);
    // The 1 px bottom margin keeps the widgets clear of the line painted along the bottom edge.
    m_row->setContentsMargins(12, 0, 12, 1);
    m_row->setSpacing(4);
    m_row->addWidget(new BrandBlock(this));

    m_back = iconButton(this, QString(), Icon::ArrowLeft);
    m_row->addWidget(m_back);
    m_row->addSpacing(4);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // The target comes from the property set by rebuildChain; it is empty when the board has
        // no parent.
        const QString id = m_back->property(kDropBoardIdProperty).toString();
        if (!id.isEmpty())
            m_store.switchBoard(id);
    });

    m_breadcrumb = new QWidget(this);
    m_breadcrumb->setAccessibleName(QStringLiteral("Breadcrumb"));
    m_crumbRow = new QHBoxLayout(m_breadcrumb);
    m_crumbRow->setContentsMargins(0, 0, 0, 0);
    m_crumbRow->setSpacing(0);
    m_row->addWidget(m_breadcrumb, 0);

    m_name = new BoardNameField(store, this);
    m_row->addWidget(m_name, 0);
    m_row->addStretch(1);

    m_search = styledIconButton(new DialogButton(this), QStringLiteral("Search"),
                                lineIcon(Icon::Magnifier, theme::ink, 16, theme::inkFaint));
    // The tooltip replaces the plain label so that it shows the shortcut.
    m_search->setToolTip(QStringLiteral("Search ") + shortcutText(Qt::CTRL | Qt::Key_F));
    m_row->addWidget(m_search);
    // The row's 4 px spacing is added as well, making an 8 px gap.
    m_row->addSpacing(8 - 4);
    m_settings = styledIconButton(new DialogButton(this), QStringLiteral("Settings"),
                                  lineIcon(Icon::Gear, theme::ink, 16));
    m_row->addWidget(m_settings);
    m_row->addSpacing(8 - 4);

    auto* history = new QWidget(this);
    auto* historyRow = new QHBoxLayout(history);
    historyRow->setContentsMargins(0, 0, 0, 0);
    historyRow->setSpacing(2);
    m_undo = iconButton(history, QStringLiteral("Undo"), Icon::Undo);
    m_undo->setToolTip(QStringLiteral("Undo ") + shortcutText(Qt::CTRL | Qt::Key_Z));
    m_redo = iconButton(history, QStringLiteral("Redo"), Icon::Redo);
    m_redo->setToolTip(QStringLiteral("Redo ") + shortcutText(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    historyRow->addWidget(m_undo);
    historyRow->addWidget(m_redo);
    m_row->addWidget(history);
    m_row->addSpacing(8 - 4);
    m_zoom = new ZoomControl(canvas, this);
    m_row->addWidget(m_zoom);
    connect(m_undo, &QToolButton::clicked, &m_store, &BoardStore::undo);
    connect(m_redo, &QToolButton::clicked, &m_store, &BoardStore::redo);

    connect(&m_store.history(), &UndoHistory::changed, this, &HeaderBar::followHistory);
    connect(&m_store, &BoardStore::stateChanged, this, &HeaderBar::follow);
    connect(&m_theme, &theme::CanvasTheme::changed, this, qOverload<>(&QWidget::update));
    // Initial fill, because the signals report only later changes.
    rebuildChain(m_store.state());
    followHistory();
}

void HeaderBar::followHistory()
{
    m_undo->setEnabled(m_store.history().canUndo());
    m_redo->setEnabled(m_store.history().canRedo());
}

void HeaderBar::follow(const State& state, const State& previous)
{
    // Only the board list or the current board affect the chain; other edits skip the rebuild.
    if (!state.boards.sameAs(previous.boards) || state.currentBoardId != previous.currentBoardId)
        rebuildChain(state);
    if (state.dropTarget != previous.dropTarget)
        applyDropHighlight(state);
}

void HeaderBar::rebuildChain(const State& state)
{
    const BoardPtr board = currentBoard(state);
    // With no current board the whole header hides.
    setVisible(bool(board));
    if (!board)
        return;
    const std::vector<BoardPtr> chain = ancestorChain(state, board->id);

    // Every crumb and chevron is deleted and built anew, never updated in place.
    for (QWidget* w : m_breadcrumb->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
    m_crumbs.clear();
    for (const BoardPtr& b : chain) {
        auto* crumb = new QPushButton(m_breadcrumb);
        crumb->setFont(theme::uiFont(13));
        const QFontMetricsF fm(crumb->font());
        // 180 px less 6 px padding on each side and a further 8 px, matching the maximum width set
        // below.
        crumb->setText(fm.elidedText(b->name, Qt::ElideRight, 180 - 2 * 6 - 8)); // less the padding
        crumb->setToolTip(b->name);
        crumb->setMaximumWidth(180);
        crumb->setCursor(Qt::PointingHandCursor);
        crumb->setStyleSheet(kCrumbStyle);
        crumb->setProperty(kDropBoardIdProperty, b->id);
        const QString id = b->id;
        connect(crumb, &QPushButton::clicked, this, [this, id] { m_store.switchBoard(id); });
        m_crumbRow->addWidget(crumb);
        // Every crumb, the direct parent included, is followed by a chevron leading on to the
        // board name.
        auto* chevron = new QLabel(m_breadcrumb);
        chevron->setPixmap(iconPixmap(Icon::ChevronRight, theme::inkFaint, 14));
        chevron->setFixedSize(14, 32);
        m_crumbRow->addWidget(chevron);
        m_crumbs << crumb;
    }
    // An empty chain means the board is a root: no crumbs and no back button.
    m_breadcrumb->setVisible(!chain.empty());
    if (chain.empty()) {
        m_back->hide();
        // Clearing the property means the hidden back button neither switches boards nor takes the
        // highlight.
        m_back->setProperty(kDropBoardIdProperty, QVariant());
    } else {
        // The last chain entry is the direct parent. Example: for A › B with C current, the button
        // reads "Back to B" and switches to B.
        const BoardPtr& parent = chain.back();
        const QString label = QStringLiteral("Back to ") + parent->name;
        m_back->setAccessibleName(label);
        m_back->setToolTip(label);
        m_back->setProperty(kDropBoardIdProperty, parent->id);
        m_back->show();
    }
    m_name->showBoard(board->id, board->name);
    m_shownBoard = board->id;
    // New crumbs start unhighlighted, so the current drop target is applied to them here.
    applyDropHighlight(state);
}

void HeaderBar::applyDropHighlight(const State& state)
{
    // No drop target gives an empty id, which turns every highlight off.
    const QString target = state.dropTarget ? state.dropTarget->boardId : QString();
    auto mark = [&](QWidget* w) {
        const bool on = !target.isEmpty() && w->property(kDropBoardIdProperty).toString() == target;
        // Only widgets whose flag changed are repolished, since the style sheet re-reads
        // dropTarget only on unpolish and polish.
        if (w->property("dropTarget").toBool() != on) {
            w->setProperty("dropTarget", on);
            w->style()->unpolish(w);
            w->style()->polish(w);
            w->update();
        }
    };
    mark(m_back);
    for (QPushButton* c : std::as_const(m_crumbs))
        mark(c);
}

QString HeaderBar::dropBoardIdAt(const QPoint& point) const
{
    // Walks up from the child under the point to the header, returning the first board id found;
    // empty when nothing on that path carries one.
    for (QWidget* w = childAt(point); w && w != this; w = w->parentWidget()) {
        const QString id = w->property(kDropBoardIdProperty).toString();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

void HeaderBar::setBackdropBlur(bool blur)
{
    if (blur == backdropBlur())
        return;
    // The blur painter exists only while blurring is on, and paintEvent uses it only then.
    if (blur)
        m_blur.emplace(kBackdropBlur);
    else
        m_blur.reset();
    update();
}

void HeaderBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Only the damaged rectangle is blurred.
    if (m_blur)
        m_blur->paint(p, *this, event->rect());
    // The canvas colour at 85% over the canvas (blurred or not), and a line along the bottom.
    p.fillRect(rect(), theme::withAlpha(m_theme.canvas(), 0.85));
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::line);
    // The zoom group rests on the card shadow, which reaches outside its own widget.
    p.setRenderHint(QPainter::Antialiasing);
    theme::paintShadow(p, QRectF(m_zoom->geometry()), theme::radius::card, theme::Shadow::Card);
}

} // namespace pinora
