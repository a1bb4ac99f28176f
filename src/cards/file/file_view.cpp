/*
 * Draws a file card on the board. An empty card is a drop zone with a "Choose file" button. A
 * filled card shows a preview band, which is a PDF's first page or a text file's first lines,
 * above an info row with the kind icon, the extension badge, the name and a "Save" link with the
 * size. followAsset resets all preview state whenever the node's asset changes and then asks
 * FileLibrary for availability and text; the library's signals feed back into followAvailability,
 * followText and takePdf. PDF pages are asked for while painting, through preparePdfAt, wantPdfAt,
 * the settle timer and requestPdf, and relayout runs after any change that can alter the card's
 * height.
 */
#include "cards/file/file_view.h"

#include "canvas/icons.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "cards/file/file_library.h"
#include "cards/file/save_link.h"
#include "cards/image/image_buttons.h"
#include "cards/menu/drop_import.h"
#include "cards/shell/column_source.h"
#include "cards/shell/embedded_control.h"
#include "cards/shell/empty_card.h"
#include "cards/shell/loading_pulse.h"
#include "cards/shell/resize_handles.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace pinora {

namespace {

constexpr double kIconSize = 40;
constexpr double kIconStroke = 1.25;
constexpr double kBadgeHeight = 14;
constexpr double kBadgeMaxWidth = 44;
constexpr double kBadgePadX = 4;
// Offset of the extension badge below the icon box's top edge.
constexpr double kBadgeTop = 32; // from the icon box's top: over the page's lower edge, clear of its symbol
constexpr double kTextGap = 2;
constexpr double kTextPadX = 16;
constexpr double kTextPadY = 12;
// Line pitch of the text preview: 11 px type at 1.5 spacing gives 16.5 px per line.
constexpr double kTextLine = 11 * 1.5;
// Height of the gradient that fades the text band into the card tint at its bottom edge.
constexpr double kFade = 32;

const QFont& nameFont()
{
    static const QFont f = theme::uiFont(14, 500);
    return f;
}
const QFont& detailFont()
{
    static const QFont f = theme::uiFont(12.5);
    return f;
}
const QFont& badgeFont()
{
    static const QFont f = [] {
        QFont b = theme::uiFont(9, 700);
        b.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return b;
    }();
    return f;
}
const QFont& previewFont()
{
    static const QFont f = theme::monoFont(11);
    return f;
}

// True when Shift, Ctrl or Meta is held; a click on "Save" with any of these only selects the
// card.
bool selectsOnly(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier);
}

} // namespace

QString chooseAnyFile()
{
    // QFileDialog returns an empty string when the user cancels, which the choose button's handler
    // treats as "no file".
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Choose file"));
}

FileView::FileView(const CardViewContext& context, const NodePtr& node, const FileCardServices& services)
    : CardView(context, node), m_services(services), m_shell(this, this)
{
    setAcceptHoverEvents(true);
    const State& state = context.store->state();
    const BoardPtr* board = state.boards.find(context.boardId);
    // Inside a column the card draws a copy of the item, so its selection is read from the stored
    // node in m_source rather than from node().
    m_inColumn = board && (*board)->isColumn();
    if (m_inColumn)
        if (auto found = findNode(state, context.boardId, node->id))
            m_source = found->node;

    m_chooseButton = new ChooseButton(QStringLiteral("Choose file"), Icon::Paperclip, 15);
    // The button stays hidden until relayout finds the card empty and shows and places it.
    m_chooseProxy = embedHidden(this, m_chooseButton);
    connect(m_chooseButton, &QToolButton::clicked, this, [this] {
        // Clicks are ignored while an import for this card is still running, so one card never
        // starts two imports.
        if (!m_services.chooseFile || adding())
            return;
        const QString path = m_services.chooseFile();
        if (!path.isEmpty())
            addFile(path);
    });
    m_saveLink = new SaveLink(this);

    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    // Single shot, so a burst of zoom steps restarts one wait and leads to a single render
    // request.
    connect(m_settle, &QTimer::timeout, this, &FileView::requestPdf);
    m_pulse = makeLoadingPulse(this);

    if (FileLibrary* files = m_services.files) {
        // Each signal is shared by every card, so each handler first filters on this card's node
        // id or asset id.
        connect(&files->imports(), &FileImports::finished, this, [this](const QString& id) {
            if (id != nodeId())
                return;
            followAdding();
            Q_EMIT addingFinished();
        });
        connect(files, &FileLibrary::availabilityChanged, this, [this](const QString& id) {
            if (id == m_assetId)
                followAvailability();
        });
        connect(files, &FileLibrary::textRead, this, [this](const QString& id) {
            if (id == m_assetId)
                followText();
        });
        connect(&files->pdfs(), &PdfPreviews::rendered, this, [this](const QString& id, QSize pixels) {
            // Only the render this card is waiting for is taken; a render at another size, for
            // example one started by another card of the same file, is ignored here.
            if (id == m_assetId && pixels == m_pdfAsked)
                takePdf(pixels, m_services.files->pdfs().cached(id, pixels));
        });
    }
    m_shell.setSelected(selectedHere());
    m_shell.finishTransition();
    // followAsset must run first: it sets the layout that followAdding's relayout and the handles
    // depend on.
    followAsset();
    followAdding();
    followSelection();
}

FileView::~FileView() = default;

const FileData& FileView::data() const
{
    // Nodes without file data get a shared empty record, so callers can always take a reference;
    // its missing assetId makes the card count as empty.
    static const FileData none;
    const auto* d = node()->dataAs<FileData>();
    return d ? *d : none;
}

QSizeF FileView::cardSize() const
{
    return m_layout.size;
}

bool FileView::selectedHere() const
{
    return m_inColumn ? (m_source && m_source->selected) : node()->selected;
}

FilePreview FileView::band() const
{
    // A text file yields FilePreview::text, and a PDF yields FilePreview::pdf until a render
    // proves it unreadable, after which it falls back to none and the card shrinks to the info
    // row.
    if (empty() || m_availability == Availability::missing)
        return FilePreview::none;
    const FilePreview kind = filePreviewKind(fileContentType(data()));
    return kind == FilePreview::pdf && m_pdfFailed ? FilePreview::none : kind;
}

bool FileView::pulsing() const
{
    // The band pulses only while a PDF page is still on its way.
    return band() == FilePreview::pdf && m_pdfPage.isNull();
}

// ---- The file and its previews ------------------------------------------------------------------

void FileView::followAsset()
{
    const QString id = data().assetId.value_or(QString());
    // On the first call the layout is still empty, so the reset below runs even when the id
    // matches the initial empty m_assetId. Without this an empty card would never be laid out.
    const bool first = m_layout.size.isEmpty();
    if (id == m_assetId && !first)
        return;
    m_assetId = id;
    m_text.reset();
    m_textLayout.reset();
    m_pdfPage = QImage();
    m_pdfPixels = m_pdfWanted = m_pdfAsked = QSize();
    m_pdfFailed = false;
    m_settle->stop();
    // The operators group as (id empty or library present) ? checking : missing, so a file with no
    // library to ask is shown as missing at once.
    m_availability = id.isEmpty() || m_services.files ? Availability::checking : Availability::missing;
    relayout();
    if (id.isEmpty() || !m_services.files)
        return;
    followAvailability();
    followText();
}

void FileView::followAvailability()
{
    if (m_assetId.isEmpty() || !m_services.files)
        return;
    const std::optional<bool> available = m_services.files->available(m_assetId);
    // No answer yet: the library's availabilityChanged signal calls this again later.
    if (!available)
        return;
    const Availability now = *available ? Availability::ready : Availability::missing;
    // Only a real change relayouts, because a move between ready and missing adds or removes the
    // band and changes the card's height.
    if (now == m_availability)
        return;
    m_availability = now;
    relayout();
    updatePulse();
    Q_EMIT previewChanged();
}

void FileView::followText()
{
    // The text is read at most once per asset: once m_text holds a value, even an empty one, later
    // calls return at once.
    if (m_assetId.isEmpty() || !m_services.files || m_text ||
        filePreviewKind(fileContentType(data())) != FilePreview::text)
        return;
    const auto read = m_services.files->textPreview(m_assetId);
    // The outer optional is empty while the read is pending, and textRead brings this method back.
    // An empty inner value means the file could not be read.
    if (!read)
        return;
    m_text = *read;
    m_textLayout.reset();
    // Unreadable: the file may have gone.
    if (!m_text) {
        // The empty string settles the preview as blank so it is not asked for again, and recheck
        // is called on the asset.
        m_text = QString();
        m_services.files->recheck(m_assetId);
    }
    update();
    Q_EMIT previewChanged();
}

void FileView::wantPdfAt(QSize pixels)
{
    if (!m_services.files || m_assetId.isEmpty() || pixels.isEmpty())
        return;
    // The zoom has come back to the size already rendered, so any pending request is dropped.
    if (pixels == m_pdfPixels) {
        m_pdfWanted = pixels;
        m_settle->stop();
        return;
    }
    // Another card of the same file at the same size may have it already.
    const QImage ready = m_services.files->pdfs().cached(m_assetId, pixels);
    if (!ready.isNull()) {
        m_pdfPage = ready;
        m_pdfPixels = m_pdfWanted = pixels;
        m_settle->stop();
        return;
    }
    // This size is already waiting on the timer or was already asked for.
    if (pixels == m_pdfWanted)
        return;
    m_pdfWanted = pixels;
    // The first render starts at once; a new size waits for the zoom to come to rest.
    m_settle->start(m_pdfPage.isNull() ? 0 : kSettleMs);
}

void FileView::preparePdfAt(double pixelsPerUnit)
{
    if (band() != FilePreview::pdf)
        return;
    const QRectF page = m_layout.page;
    // Rounding up keeps the image at least as large as the drawn page. For example, 180.3 units at
    // 1.5 pixels per unit is 270.45, which asks for 271 pixels.
    wantPdfAt(
        QSize(int(std::ceil(page.width() * pixelsPerUnit)), int(std::ceil(page.height() * pixelsPerUnit))));
}

void FileView::requestPdf()
{
    // Nothing is asked when there is no size wanted, when this size is already in flight or
    // already shown, or when the PDF has failed.
    if (!m_services.files || m_assetId.isEmpty() || m_pdfWanted.isEmpty() || m_pdfWanted == m_pdfAsked ||
        m_pdfWanted == m_pdfPixels || m_pdfFailed)
        return;
    m_pdfAsked = m_pdfWanted;
    PdfPreviews& pdfs = m_services.files->pdfs();
    // pageTop returns a cached page at once. Otherwise it starts a render and returns null, and
    // the result arrives later through PdfPreviews::rendered.
    const QImage page = pdfs.pageTop(m_assetId, m_pdfAsked);
    // A null page from an asset already known as unreadable is passed on, so takePdf can drop the
    // band now rather than wait for a signal that will not come.
    if (!page.isNull() || pdfs.unreadable(m_assetId))
        takePdf(m_pdfAsked, page);
}

void FileView::takePdf(QSize pixels, const QImage& page)
{
    // Clearing the in-flight size lets requestPdf ask again for this size later.
    if (pixels == m_pdfAsked)
        m_pdfAsked = QSize();
    if (page.isNull()) {
        // A null page only counts as failure once PdfPreviews has marked the asset unreadable.
        // Otherwise, for example after the cached image was evicted, the card keeps its band and
        // waits.
        if (!m_pdfFailed && m_services.files->pdfs().unreadable(m_assetId)) {
            // No band for a PDF that cannot be shown; the file itself may have gone.
            m_pdfFailed = true;
            m_services.files->recheck(m_assetId);
            relayout();
            updatePulse();
            Q_EMIT previewChanged();
        }
        return;
    }
    m_pdfPage = page;
    m_pdfPixels = pixels;
    updatePulse();
    update();
    Q_EMIT previewChanged();
    // The card may have been zoomed again while this one rendered.
    if (m_pdfWanted != pixels && !m_settle->isActive())
        m_settle->start(kSettleMs);
}

void FileView::updatePulse()
{
    // The pulse is started only by paintPdfBand, so this only needs to stop it.
    if (!pulsing())
        m_pulse->stop();
}

// ---- Layout and controls ------------------------------------------------------------------------

void FileView::relayout()
{
    const double width = node()->width.value_or(kDefaultFileCardWidth);
    FileCardLayout next;
    // Empty cards have a fixed height; a filled card's height comes from the width and whether a
    // band is shown.
    if (empty())
        next.size = QSizeF(width, kEmptyFileCardHeight);
    else
        next = fileCardLayout(width, band() != FilePreview::none);
    const bool resized = next.size != m_layout.size;
    // QGraphicsItem requires this call before the bounding rect changes, and cardSize reads
    // m_layout.
    if (resized)
        prepareGeometryChange();
    m_layout = next;
    m_chooseProxy->setVisible(empty());
    if (empty())
        m_chooseProxy->setPos(
            emptyCardButtonPos(m_layout.size, m_chooseButton->size(), ChooseButton::kShadowRoom));
    if (resized)
        layoutChanged();
    if (m_handles)
        m_handles->follow();
    update();
}

void FileView::followAdding()
{
    // The button's look follows the import state, and relayout updates the empty or filled layout
    // when an import ends.
    m_chooseButton->setAdding(adding());
    relayout();
}

void FileView::followSelection()
{
    const bool selected = selectedHere();
    m_shell.setSelected(selected);
    // Width handles are only used on the canvas, because a column sets its items' width.
    if (!m_inColumn)
        followWidthHandles(this, m_handles, selected, kMinFileCardWidth);
}

QRectF FileView::nameRect() const
{
    const double name = QFontMetricsF(nameFont()).height();
    const double detail = QFontMetricsF(detailFont()).height();
    const QRectF text = m_layout.text;
    // The name and detail lines are centred together in the text area. For example, with a name 18
    // px high, a detail 16 px high and the 2 px gap, the block is 36 px tall and starts 18 px
    // above the centre.
    const double top = text.center().y() - (name + kTextGap + detail) / 2;
    return QRectF(text.left(), top, text.width(), name);
}

QRectF FileView::saveLinkRect() const
{
    if (empty())
        return {};
    const QRectF name = nameRect();
    const QFontMetricsF fm(detailFont());
    // The link is as wide as the word "Save", but never wider than the name line.
    return QRectF(name.left(), name.bottom() + kTextGap,
                  std::min(name.width(), fm.horizontalAdvance(QStringLiteral("Save"))), fm.height());
}

// ---- Adding a file ------------------------------------------------------------------------------

bool FileView::adding() const
{
    // True while the library's imports hold an import for this node id; the finished signal ends
    // it.
    return m_services.files && m_services.files->imports().adding(nodeId());
}

void FileView::addFile(const QString& path)
{
    if (!empty() || adding() || !m_services.files)
        return;
    // The import writes the result into the store under this board and node, and the card follows
    // through nodeChanged. followAdding shows the busy state at once.
    m_services.files->imports().add(*context().store, context().boardId, nodeId(), path);
    followAdding();
}

CardView* FileView::fileTakerAt(const QPointF&)
{
    // Only empty cards accept dropped files.
    return empty() ? this : nullptr;
}

void FileView::fileDragHover(bool over)
{
    if (over == m_dragHover)
        return;
    m_dragHover = over;
    update();
}

bool FileView::dropFiles(const QList<QUrl>& urls)
{
    // The hover highlight is cleared before any check, so even a refused drop does not leave it
    // on.
    fileDragHover(false);
    if (!empty() || !m_services.files)
        return false;
    // The first file is taken, the others are ignored; folders only earn the notice.
    const IncomingPaths incoming = incomingPaths(urls);
    if (!incoming.files.isEmpty()) {
        addFile(incoming.files.first());
        // Returning true means the drop was handled, including the case where only the folder
        // notice is shown.
        return true;
    }
    if (incoming.folders > 0) {
        m_services.files->imports().notices().show(folderNotice());
        return true;
    }
    return false;
}

// ---- Opening and saving -----------------------------------------------------------------------------

void FileView::openFile()
{
    if (empty() || !m_services.files)
        return;
    openFileWithSystem(data(), m_services.files->assets(), m_services.host);
    // Opening may reveal that the file has gone, so availability is checked again.
    m_services.files->recheck(m_assetId);
}

void FileView::saveCopy()
{
    if (empty() || !m_services.files)
        return;
    // The save callback can run after this card or the library is gone. The QPointer detects a
    // deleted library, and the captured id keeps the recheck on the asset that was saved.
    QPointer<FileLibrary> files(m_services.files);
    const QString id = m_assetId;
    saveFileCopy(data(), files->assets(), m_services.host, [files, id](bool) {
        if (files)
            files->recheck(id);
    });
}

// ---- Following the record -------------------------------------------------------------------------

void FileView::nodeChanged(const NodePtr& previous)
{
    const auto* before = previous->dataAs<FileData>();
    // A new or removed asset needs a full reset. A change to the width or the data of the same
    // asset, such as a rename or new size, only needs a new layout.
    if (!before || before->assetId != data().assetId)
        followAsset();
    else if (previous->width != node()->width || previous->data != node()->data)
        relayout();
    followSelection();
    update();
}

void FileView::documentChanged(const State& state, const State&)
{
    // Only column cards follow a stored source. The card is refreshed only when followColumnSource
    // reports a change.
    if (m_inColumn && followColumnSource(state, *this, m_source)) {
        followSelection();
        update();
    }
}

// ---- Assistive technology and pointer ---------------------------------------------------------------

QString FileView::accessibleName() const
{
    if (empty())
        return QStringLiteral("Empty file");
    return data().name.isEmpty() ? QStringLiteral("File") : data().name;
}

QList<QObject*> FileView::accessibleParts() const
{
    // Assistive tools reach the choose button on an empty card, or the "Save" link when it is
    // shown.
    if (empty())
        return {m_chooseButton};
    if (saveLinkShown())
        return {m_saveLink};
    return {};
}

bool FileView::hasPressAction() const
{
    return true;
}

void FileView::press()
{
    // A keyboard or assistive press does what a click on the empty card or a double click on a
    // filled one would do.
    if (empty())
        m_chooseButton->click();
    else
        openFile();
}

void FileView::focusInsideChanged(bool inside)
{
    m_shell.setFocusInside(inside);
}

bool FileView::wantsPointerAt(const QPointF& local) const
{
    // "Save" takes its own clicks; with Shift or Ctrl held they only select the card.
    return saveLinkShown() && saveLinkRect().contains(local) &&
           !selectsOnly(QGuiApplication::keyboardModifiers());
}

void FileView::doubleClicked(const QPointF& local)
{
    // A double click on "Save" must not also open the file.
    if (!empty() && !saveLinkRect().contains(local))
        openFile();
}

void FileView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && saveLinkShown() && saveLinkRect().contains(event->pos()) &&
        !selectsOnly(event->modifiers())) {
        // Accepting the press makes the release come to this item, where it triggers the save. An
        // ignored press passes on to the canvas for selection and dragging.
        m_linkPressed = true;
        event->accept();
        return;
    }
    event->ignore();
}

void FileView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The flag is cleared whatever happens next. A release that did not follow a press on the link
    // goes to the base class.
    if (!std::exchange(m_linkPressed, false)) {
        CardView::mouseReleaseEvent(event);
        return;
    }
    // The save runs only when the button is released still over the link, so pressing and then
    // moving off the link cancels it.
    if (saveLinkShown() && saveLinkRect().contains(event->pos()))
        saveCopy();
}

void FileView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Double clicks on the link are swallowed so they neither open the file nor reach the canvas.
    if (saveLinkShown() && saveLinkRect().contains(event->pos())) {
        event->accept();
        return;
    }
    // On the canvas double clicks come through doubleClicked(); a column hands them on here.
    if (m_inColumn && !empty() && event->button() == Qt::LeftButton) {
        event->accept();
        openFile();
        return;
    }
    event->ignore();
}

void FileView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(true);
    followHover(event->pos());
    CardView::hoverEnterEvent(event);
}

void FileView::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    followHover(event->pos());
    CardView::hoverMoveEvent(event);
}

void FileView::followHover(const QPointF& local)
{
    const bool onLink = saveLinkShown() && saveLinkRect().contains(local);
    if (onLink != m_linkHover) {
        m_linkHover = onLink;
        // The cursor and repaint change only when the pointer crosses the link's edge, not on
        // every move.
        setCursor(onLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    // The name is elided when painted, so hovering over it shows the full name as a tooltip.
    const QString tip = !empty() && nameRect().contains(local) ? data().name : QString();
    if (tip != toolTip())
        setToolTip(tip);
}

void FileView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(false);
    if (m_linkHover) {
        m_linkHover = false;
        setCursor(Qt::ArrowCursor);
        update();
    }
    CardView::hoverLeaveEvent(event);
}

// ---- Painting -----------------------------------------------------------------------------------

void FileView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QRectF box(QPointF(0, 0), cardSize());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (empty()) {
        paintEmptyCard(p, box, m_shell.state(), m_dragHover,
                       m_chooseProxy->pos().y() + m_chooseButton->height() - ChooseButton::kShadowRoom);
        p.restore();
        return;
    }
    m_shell.paint(p, box, theme::card);
    p.save();
    QPainterPath clip;
    // The clip is inset 1 px inside the shell's rounded outline, so the band's square corners and
    // fill stay within the shell's border.
    clip.addRoundedRect(box.adjusted(1, 1, -1, -1), CardShell::kRadius - 1, CardShell::kRadius - 1);
    p.setClipPath(clip, Qt::IntersectClip);
    switch (band()) {
    case FilePreview::pdf:
        paintPdfBand(p);
        break;
    case FilePreview::text:
        paintTextBand(p);
        break;
    case FilePreview::none:
        break;
    }
    p.restore();
    paintInfoRow(p);
    p.restore();
}

void FileView::paintPdfBand(QPainter& p)
{
    const QRectF band = m_layout.band;
    QColor fill = theme::cardTint;
    if (pulsing()) {
        // The pulse is started from painting, so it runs only while a pulsing band is actually
        // drawn; updatePulse stops it.
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
        fill = pulseFill(fill, m_pulse->currentValue().toDouble());
    }
    p.fillRect(band, fill);
    // The page is rendered for the size the card has on the screen now.
    const QTransform t = p.worldTransform();
    // hypot(m11, m12) is the horizontal scale even under rotation, and the device ratio turns it
    // into real pixels. For example, a zoom of 2 on a 2x screen gives 4 pixels per canvas unit.
    const double scale = std::hypot(t.m11(), t.m12()) * p.device()->devicePixelRatioF();
    preparePdfAt(scale);
    if (m_pdfPage.isNull())
        return;
    p.save();
    // The page rect can run below the band, because only the top of the page is meant to show.
    p.setClipRect(band, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(m_layout.page, m_pdfPage);
    p.restore();
}

void FileView::paintTextBand(QPainter& p)
{
    const QRectF band = m_layout.band;
    p.fillRect(band, theme::cardTint);
    const double width = band.width() - 2 * kTextPadX;
    if (m_text && !m_text->isEmpty() && width > 0) {
        if (!m_textLayout || m_textWidth != width) {
            // Only the lines the band can show are laid out.
            QString text = *m_text;
            // QTextLayout breaks on the Unicode line separator, so every source line lays out as
            // its own line within one layout.
            text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
            m_textLayout = std::make_unique<QTextLayout>(text, previewFont());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            // Tab stops sit eight spaces apart in the monospace font.
            option.setTabStopDistance(8 * QFontMetricsF(previewFont()).horizontalAdvance(QLatin1Char(' ')));
            m_textLayout->setTextOption(option);
            m_textLayout->setCacheEnabled(true);
            m_textLayout->beginLayout();
            const double room = band.height() - kTextPadY;
            // For example, a 120 px band leaves 108 px of room, so lines start at 0, 16.5 and so
            // on up to 99, which gives 7 lines. Creating the line at 115.5 would reach past the
            // room.
            for (double y = 0; y < room; y += kTextLine) {
                QTextLine line = m_textLayout->createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                // Each line is centred within its 16.5 px slot, whatever the font's own line
                // height.
                line.setPosition(QPointF(0, y + (kTextLine - line.height()) / 2));
            }
            m_textLayout->endLayout();
            m_textWidth = width;
        }
        p.save();
        p.setClipRect(band, Qt::IntersectClip);
        p.setPen(theme::inkMuted);
        m_textLayout->draw(&p, QPointF(band.left() + kTextPadX, band.top() + kTextPadY));
        p.restore();
    }
    // The fade is drawn even when there is no text, so the band's bottom looks the same in every
    // case.
    QLinearGradient fade(QPointF(0, band.bottom() - kFade), QPointF(0, band.bottom()));
    fade.setColorAt(0, theme::withAlpha(theme::cardTint, 0));
    fade.setColorAt(1, theme::cardTint);
    p.fillRect(QRectF(band.left(), band.bottom() - kFade, band.width(), kFade), fade);
}

void FileView::paintInfoRow(QPainter& p)
{
    const FileData& d = data();
    const QRectF iconBox = m_layout.iconBox;
    // Thin lines: the icon grid is 24 units across 40 px.
    paintIcon(p, fileKindIcon(fileKind(fileContentType(d), d.name)),
              QRectF(iconBox.left(), iconBox.center().y() - kIconSize / 2, kIconSize, kIconSize),
              theme::inkFaint, kIconStroke * 24 / kIconSize);
    if (const std::optional<QString> badge = fileExtensionBadge(d.name)) {
        const QFontMetricsF fm(badgeFont());
        // The text gets 44 − 2 × 4 = 36 px. For example, text 20.3 px wide gives a badge of
        // ceil(20.3) + 8 = 29 px, centred under the icon.
        const QString text = fm.elidedText(*badge, Qt::ElideRight, kBadgeMaxWidth - 2 * kBadgePadX);
        const double w = std::min(kBadgeMaxWidth, std::ceil(fm.horizontalAdvance(text)) + 2 * kBadgePadX);
        const QRectF r(iconBox.center().x() - w / 2, iconBox.top() + kBadgeTop, w, kBadgeHeight);
        p.setPen(Qt::NoPen);
        // The badge is filled with the card colour so the icon's lines do not show through behind
        // the letters.
        p.setBrush(theme::card);
        p.drawRoundedRect(r, 3, 3);
        p.setFont(badgeFont());
        p.setPen(theme::accent);
        p.drawText(r, Qt::AlignCenter, text);
    }

    const QRectF name = nameRect();
    p.setFont(nameFont());
    p.setPen(theme::ink);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont()).elidedText(d.name, Qt::ElideRight, name.width()));

    const QFontMetricsF fm(detailFont());
    const QRectF detail(name.left(), name.bottom() + kTextGap, name.width(), fm.height());
    p.setFont(detailFont());
    // A missing file shows "File unavailable" in place of the link and size.
    if (!saveLinkShown()) {
        p.setPen(theme::inkMuted);
        p.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("File unavailable"));
        return;
    }
    const QRectF link = saveLinkRect();
    p.setPen(theme::link);
    p.drawText(link, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Save"));
    // This is the baseline that AlignVCenter gives the text in the detail rect. The underline sits
    // 3 px below it, offset by half a pixel for a crisp 1 px line.
    const double baseline = detail.center().y() + (fm.ascent() - fm.descent()) / 2;
    p.setPen(QPen(theme::withAlpha(theme::link, m_linkHover ? 1.0 : 0.4), 1));
    p.drawLine(QPointF(link.left(), baseline + 3 + 0.5), QPointF(link.right(), baseline + 3 + 0.5));
    p.setPen(theme::inkMuted);
    const QString rest = QStringLiteral(" · ") + formatFileSize(d.size);
    // The size follows the link, and it is elided into whatever width is left on the detail line.
    p.drawText(
        QRectF(link.right(), detail.top(), std::max(0.0, detail.right() - link.right()), detail.height()),
        Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(rest, Qt::ElideRight, detail.right() - link.right()));
}

void registerFileView(CardViewRegistry& registry, const FileCardServices& services)
{
    // Each view gets its own copy of the services captured here.
    registry.registerView(NodeType::file, [services](const CardViewContext& c, const NodePtr& n) {
        return new FileView(c, n, services);
    });
}

} // namespace pinora
