/*
 * Shows one image card on the canvas: an empty card with a choose button, the stored picture
 * loaded in the background and drawn cropped and turned, a blurred veil when hidden, or a marker
 * when the picture is unavailable. All edits go through the board store. nodeChanged and
 * documentChanged then bring the loading state, toolbar, embedded buttons, handles and selection
 * back in line with the record. A card inside a column takes its selection from the board's own
 * record of the node and gets no resize handles and no crop tool. Cropping opens a CropEditor with
 * its own toolbar and an application-wide key filter, and applying turns the edited rectangle into
 * a crop and a new box.
 */
#include "cards/image/image_view.h"

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/image/crop_editor.h"
#include "cards/image/image_buttons.h"
#include "cards/image/image_geometry.h"
#include "cards/image/picture_painting.h"
#include "cards/shell/column_source.h"
#include "cards/shell/embedded_control.h"
#include "cards/shell/empty_card.h"
#include "cards/shell/loading_pulse.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"
#include "document/board_store.h"
#include "document/node_types.h"
#include "document/selectors.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QPainter>
#include <QVariantAnimation>

namespace pinora {

namespace {

constexpr double kHintSize = 11.5;
constexpr double kMissingIcon = 18;
constexpr double kMissingGap = 6;
constexpr double kRevealInset = 8;
constexpr double kTransparentRadius = 6;

// These labels double as the buttons' accessible names; refreshToolbar and toolbarButton find
// buttons by them, so changing a label changes what those lookups match.
const QString kCrop = QStringLiteral("Crop");
const QString kRotateLeft = QStringLiteral("Rotate left");
const QString kRotateRight = QStringLiteral("Rotate right");
const QString kFlipHorizontal = QStringLiteral("Flip horizontal");
const QString kFlipVertical = QStringLiteral("Flip vertical");
const QString kHide = QStringLiteral("Hide");
const QString kShow = QStringLiteral("Show");

// Judged by the file name's extension only; the file's bytes are not read here.
bool isPictureFile(const QString& path)
{
    return QMimeDatabase()
        .mimeTypeForFile(path, QMimeDatabase::MatchExtension)
        .name()
        .startsWith(QLatin1String("image/"));
}

} // namespace

QString choosePictureFile()
{
    // The filter offers every extension the installed image readers decode. QFileDialog returns an
    // empty string when the user cancels, which callers treat as no choice.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString filter = QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Choose image"), {},
                                        filter);
}

ImageView::ImageView(const CardViewContext& context, const NodePtr& node, const ImageCardServices& services)
    : CardView(context, node), m_services(services), m_shell(this, this)
{
    setAcceptHoverEvents(true);
    const State& state = context.store->state();
    m_inColumn = context.inColumn;
    // A column card looks its node up in the board's state and keeps that record as m_source;
    // selectedHere reads selection from there rather than from its own node.
    if (m_inColumn)
        if (auto found = findNode(state, context.boardId, node->id))
            m_source = found->node;

    m_pulse = makeLoadingPulse(this);

    if (services.pictures)
        connect(&services.pictures->imports(), &PictureImports::finished, this, [this](const QString& id) {
            if (id != nodeId())
                return;
            followAdding();
            Q_EMIT addingFinished();
        });
    // Run once now as well, since an import for this node may already be under way when the card
    // is created.
    followAdding();
    m_shell.setSelected(selectedHere());
    m_shell.finishTransition();
    // A board of many pictures opens without decoding them all: a card far from the view asks
    // for its picture when it is first drawn.
    m_pictureDeferred = context.offScreen;
    if (!m_pictureDeferred)
        requestPicture();
    layoutControls();
    followSelection();
}

ImageView::~ImageView()
{
    // The filter is installed only while the crop editor is open, so it is removed only in that
    // case.
    if (m_crop)
        qApp->removeEventFilter(this);
}

const ImageData& ImageView::data() const
{
    // Nodes without image data still get a reference: a shared, default-made ImageData.
    static const ImageData none;
    const auto* d = node()->dataAs<ImageData>();
    return d ? *d : none;
}

QSizeF ImageView::cardSize() const
{
    const DefaultSize d = defaultSize(NodeType::image);
    // A missing height falls back to the type's default height, then to its default width, which
    // gives a square card.
    return {node()->width.value_or(d.width), node()->height.value_or(d.height.value_or(d.width))};
}

bool ImageView::selectedHere() const
{
    return m_inColumn ? (m_source && m_source->selected) : node()->selected;
}

// ---- The picture ------------------------------------------------------------------------------

void ImageView::requestPicture()
{
    m_pictureDeferred = false;
    const QString id = data().assetId.value_or(QString());
    // The same asset is not asked for again once it is ready or missing, or while its watcher is
    // still waiting. A loading state with no watcher, as an empty card has, runs through again.
    if (id == m_loadingId && (m_loading != Loading::loading || m_pictureWatcher))
        return;
    m_loadingId = id;
    // The old picture and any pending watcher go first; deleting the watcher means its finished
    // handler never runs for the superseded asset.
    m_picture.reset();
    delete m_pictureWatcher;
    m_pictureWatcher = nullptr;
    if (id.isEmpty() || !m_services.pictures) {
        // An empty card stays in the loading state with no pulse, since setLoading checks empty();
        // an asset with no picture service counts as missing.
        setLoading(id.isEmpty() ? Loading::loading : Loading::missing);
        return;
    }
    QFuture<PicturePtr> future = m_services.pictures->picture(id);
    if (future.isFinished()) {
        // Already decoded for another card (or earlier): drawn at once, without a loading frame.
        m_picture = future.result();
        setLoading(m_picture ? Loading::ready : Loading::missing);
        return;
    }
    setLoading(Loading::loading);
    m_pictureWatcher = new QFutureWatcher<PicturePtr>(this);
    connect(m_pictureWatcher, &QFutureWatcher<PicturePtr>::finished, this, [this, id] {
        auto* watcher = m_pictureWatcher;
        // The id check drops a late result when the card has since moved on to another asset.
        if (!watcher || id != m_loadingId)
            return;
        m_pictureWatcher = nullptr;
        // Deleted later, because this code runs inside the watcher's own finished signal.
        watcher->deleteLater();
        // A cancelled future has no result to read, so it is shown as a missing picture.
        m_picture = watcher->future().isCanceled() ? nullptr : watcher->result();
        setLoading(m_picture ? Loading::ready : Loading::missing);
    });
    m_pictureWatcher->setFuture(future);
}

void ImageView::setLoading(Loading loading)
{
    m_loading = loading;
    // Only an opaque card with an asset pulses; transparent cards have no fill to tint and draw
    // nothing while loading.
    const bool pulse = loading == Loading::loading && !empty() && !data().transparent;
    if (pulse && m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    else if (!pulse)
        m_pulse->stop();
    // Leaving the loading state enables Crop and tells listeners the picture has settled.
    if (loading != Loading::loading) {
        refreshToolbar();
        Q_EMIT loaded();
    }
    update();
}

// ---- Controls ---------------------------------------------------------------------------------

// The buttons are embedded widgets, costly to make by the thousand, so a card makes each the
// first time it shows it.
void ImageView::ensureChooseButton()
{
    if (m_chooseButton)
        return;
    m_chooseButton = new ChooseButton(QStringLiteral("Choose image"), Icon::Picture, 14);
    m_chooseProxy = embedHidden(this, m_chooseButton);
    connect(m_chooseButton, &QToolButton::clicked, this, [this] {
        // While an import is running, a second choice is refused.
        if (!m_services.choosePicture || adding())
            return;
        const QString path = m_services.choosePicture();
        if (!path.isEmpty())
            addPictureFile(path);
    });
}

void ImageView::ensureRevealButton()
{
    if (m_revealButton)
        return;
    m_revealButton = new RevealButton;
    m_revealProxy = embedHidden(this, m_revealButton);
    // Reveal unhides only this node.
    connect(m_revealButton, &QToolButton::clicked, this,
            [this] { this->context().store->setImagesHidden(this->context().boardId, {nodeId()}, false); });
}

void ImageView::layoutControls()
{
    const QSizeF size = cardSize();
    const bool showChoose = empty();
    if (showChoose)
        ensureChooseButton();
    if (m_chooseProxy)
        m_chooseProxy->setVisible(showChoose);
    if (showChoose) {
        // The empty-card helper places the button; paintEmpty reads this position back to lay out
        // around it.
        m_chooseProxy->setPos(emptyCardButtonPos(size, m_chooseButton->size(), ChooseButton::kShadowRoom));
    }
    const bool showReveal = !empty() && data().hidden;
    if (showReveal)
        ensureRevealButton();
    if (m_revealProxy)
        m_revealProxy->setVisible(showReveal);
    if (showReveal)
        m_revealProxy->setPos(size.width() - kRevealInset - RevealButton::kDiameter -
                                  RevealButton::kShadowRoom,
                              kRevealInset - RevealButton::kShadowRoom);
}

void ImageView::followSelection()
{
    const bool picture = !empty();
    const bool selected = selectedHere();
    m_shell.setSelected(selected);
    // Handles are made on the first selection of a card with a picture and then kept. Once they
    // exist, follow() runs even after deselection, so they can update their own state. Column
    // cards never get them.
    if (!m_inColumn && picture && (selected || m_handles)) {
        if (!m_handles) {
            ResizeHandles::Options o;
            o.sides = ResizeHandles::Left | ResizeHandles::Right | ResizeHandles::Top | ResizeHandles::Bottom;
            o.corners = true;
            o.minWidth = kMinWidth;
            o.minHeight = kMinHeight;
            // Resizing keeps the card's current shape: a 300 by 200 card keeps the ratio 1.5
            // whichever handle is dragged.
            o.apply = [this](const QRectF& proposed, int edges) {
                const QSizeF now = cardSize();
                // A zero side would make the ratio divide by zero, so the resize is dropped.
                if (now.width() <= 0 || now.height() <= 0)
                    return;
                const QRectF box =
                    aspectResizeBox(proposed, edges, now.width() / now.height(), kMinWidth, kMinHeight);
                BoxPatch patch;
                patch.width = std::optional<double>(box.width());
                patch.height = std::optional<double>(box.height());
                // The position is sent too, because dragging a left or top edge moves the box's
                // corner.
                patch.position = Point{box.x(), box.y()};
                this->context().store->resizeNode(this->context().boardId, nodeId(), patch);
            };
            m_handles = new ResizeHandles(this, std::move(o));
        }
        m_handles->follow();
        // The editor has its own grips, so the resize handles stay hidden while it is open.
        if (m_crop)
            m_handles->setVisible(false);
    }
    if (picture && selected && !m_toolbar)
        buildToolbar();
    if (m_toolbar) {
        CanvasView* canvas = context().canvas;
        // While cropping, the selection toolbar is disabled. A column card also forces its toolbar
        // shown exactly while it is selected and not cropping.
        canvas->setToolbarEnabled(m_toolbar, !m_crop);
        if (m_inColumn)
            canvas->setToolbarForced(m_toolbar, selected && !m_crop);
    }
}

void ImageView::buildToolbar()
{
    // Without a canvas no toolbar is made and m_toolbar stays null, so a later followSelection
    // tries again.
    if (!context().canvas)
        return;
    m_toolbar = new CardToolbar(QStringLiteral("Image edits"));
    auto add = [this](const QString& label, Icon icon, std::function<void()> action) {
        auto* button = new ToolbarButton(label, icon, m_toolbar);
        m_toolbar->add(button);
        m_toolbarButtons << button;
        connect(button, &QToolButton::clicked, this, std::move(action));
        return button;
    };
    // Each call returns the click action for one turn; -90 turns left and 90 turns right, passed
    // to the store as is.
    auto rotate = [this](int turn) {
        return [this, turn] { context().store->rotateImage(context().boardId, nodeId(), turn); };
    };
    auto flip = [this](FlipDirection direction) {
        return [this, direction] { context().store->flipImage(context().boardId, nodeId(), direction); };
    };
    // Crop is offered only outside columns, matching openCropEditor's refusal there.
    if (!m_inColumn) {
        add(kCrop, Icon::Crop, [this] { openCropEditor(); });
        m_toolbar->addSeparator();
    }
    add(kRotateLeft, Icon::RotateLeft, rotate(-90));
    add(kRotateRight, Icon::RotateRight, rotate(90));
    m_toolbar->addSeparator();
    add(kFlipHorizontal, Icon::FlipHorizontal, flip(FlipDirection::horizontal));
    add(kFlipVertical, Icon::FlipVertical, flip(FlipDirection::vertical));
    m_toolbar->addSeparator();
    // The hidden flag is read when the button is clicked, so one button toggles both ways.
    add(kHide, Icon::EyeOff,
        [this] { context().store->setImagesHidden(context().boardId, {nodeId()}, !data().hidden); });
    refreshToolbar();
    context().canvas->addToolbar(
        this, m_toolbar, m_inColumn ? CanvasView::ToolbarSide::AboveStart : CanvasView::ToolbarSide::Above);
}

ToolbarButton* ImageView::toolbarButton(const QString& label) const
{
    // The lookup is by current accessible name, which refreshToolbar switches between Hide and
    // Show.
    for (ToolbarButton* b : m_toolbarButtons)
        if (b->accessibleName() == label)
            return b;
    return nullptr;
}

void ImageView::refreshToolbar()
{
    if (!m_toolbar)
        return;
    for (ToolbarButton* b : std::as_const(m_toolbarButtons)) {
        // Crop needs a decoded picture, so it is enabled only in the ready state.
        if (b->accessibleName() == kCrop)
            b->setEnabled(m_loading == Loading::ready);
        // Both labels are matched because this very loop renames the button to follow the hidden
        // flag.
        if (b->accessibleName() == kHide || b->accessibleName() == kShow) {
            const bool hidden = data().hidden;
            const QString label = hidden ? kShow : kHide;
            b->setAccessibleName(label);
            b->setToolTip(label);
            b->setIcon(lineIcon(hidden ? Icon::Eye : Icon::EyeOff, theme::inkMuted, 14));
        }
    }
}

// ---- Adding a picture -------------------------------------------------------------------------

bool ImageView::takesFiles() const
{
    // Only an empty card accepts dropped files; a card that already has a picture refuses them.
    return empty();
}

CardView* ImageView::fileTakerAt(const QPointF&)
{
    return takesFiles() ? this : nullptr;
}

void ImageView::fileDragHover(bool over)
{
    if (over == m_dragHover)
        return;
    m_dragHover = over;
    update();
}

bool ImageView::dropFiles(const QList<QUrl>& urls)
{
    // The drop ends the hover highlight whether or not a file is taken.
    fileDragHover(false);
    if (!takesFiles())
        return false;
    // The first picture among the dropped files; the others are ignored.
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // Only an existing local file whose extension maps to an image type is taken.
        if (QFileInfo(path).isFile() && isPictureFile(path)) {
            addPictureFile(path);
            return true;
        }
    }
    return false;
}

void ImageView::addPictureFile(const QString& path)
{
    // The picture is added only to an empty card, only when no import is running, and only when a
    // picture service exists.
    if (!empty() || adding() || !m_services.pictures)
        return;
    m_services.pictures->imports().add(*context().store, context().boardId, nodeId(), path);
    // Updates the choose button's busy look right away.
    followAdding();
}

bool ImageView::adding() const
{
    return m_services.pictures && m_services.pictures->imports().adding(nodeId());
}

void ImageView::followAdding()
{
    if (empty())
        ensureChooseButton();
    if (m_chooseButton)
        m_chooseButton->setAdding(adding());
    layoutControls();
}

// ---- Crop editor --------------------------------------------------------------------------------

void ImageView::openCropEditor()
{
    // The editor opens only once, never in a column, and only with a decoded picture on a card
    // that has one.
    if (m_crop || m_inColumn || m_loading != Loading::ready || !m_picture || empty())
        return;
    m_crop = new CropEditor(data(), cardSize(), m_picture, this);
    m_cropToolbar = new CardToolbar(kCrop);
    auto* reset = new CropTextButton(QStringLiteral("Reset"), false, m_cropToolbar);
    auto* cancel = new CropTextButton(QStringLiteral("Cancel"), false, m_cropToolbar);
    auto* done = new CropTextButton(QStringLiteral("Done"), true, m_cropToolbar);
    m_cropToolbar->add(reset);
    m_cropToolbar->addSeparator();
    m_cropToolbar->add(cancel);
    m_cropToolbar->add(done);
    connect(reset, &QToolButton::clicked, this, &ImageView::resetCrop);
    connect(cancel, &QToolButton::clicked, this, &ImageView::cancelCrop);
    connect(done, &QToolButton::clicked, this, &ImageView::applyCrop);
    context().canvas->addToolbar(this, m_cropToolbar);
    // The crop toolbar is forced visible for as long as the editor is open.
    context().canvas->setToolbarForced(m_cropToolbar, true);
    // Escape and Enter belong to the editor while it is open, before anything else hears them.
    qApp->installEventFilter(this);
    // This disables the selection toolbar and hides the resize handles while cropping.
    followSelection();
    update();
}

void ImageView::resetCrop()
{
    if (m_crop)
        m_crop->reset();
}

void ImageView::cancelCrop()
{
    closeCropEditor();
}

void ImageView::applyCrop()
{
    if (!m_crop)
        return;
    // Read before closing, because closeCropEditor deletes the editor.
    const CropFrame frame = m_crop->frame();
    const QRectF rect = m_crop->cropRect();
    // When the rectangle is where it started, closing is all that happens and the store is left
    // unchanged.
    const bool changed = rect != m_crop->openedRect();
    closeCropEditor();
    BoardStore& store = *context().store;
    // The node is looked up afresh from the store, since the record may have changed since the
    // editor opened.
    const auto found = findNode(store.state(), context().boardId, nodeId());
    if (!found || frame.picture.width() <= 0 || frame.picture.height() <= 0 || !changed)
        return;
    const auto* current = found->node->dataAs<ImageData>();
    if (!current)
        return;
    // The rectangle becomes fractions of the turned picture: in an 800 by 600 frame, (200, 150,
    // 400, 300) becomes (0.25, 0.25, 0.5, 0.5).
    const QRectF shown(rect.x() / frame.picture.width(), rect.y() / frame.picture.height(),
                       rect.width() / frame.picture.width(), rect.height() / frame.picture.height());
    // naturalCrop maps those shown fractions back into the picture's own frame, undoing the turn
    // and mirror.
    const Crop crop = naturalCrop(*current, shown);
    const Point at = found->node->position;
    // The picture frame's corner sits frame.offset from the card, so the new box is the card
    // position plus the offset plus the rectangle, each rounded half up. With x 100, offset -50
    // and rect x 200, the box's x is 250.
    const Rect box{std::floor(at.x + rect.x() + frame.offset.x() + 0.5),
                   std::floor(at.y + rect.y() + frame.offset.y() + 0.5), std::floor(rect.width() + 0.5),
                   std::floor(rect.height() + 0.5)};
    store.cropImage(context().boardId, nodeId(), crop, box);
}

void ImageView::closeCropEditor()
{
    if (!m_crop)
        return;
    // The key filter goes first, so the keys stop being taken as soon as the editor is gone.
    qApp->removeEventFilter(this);
    delete m_crop;
    m_crop = nullptr;
    if (m_cropToolbar) {
        // Its own button may be what closed it: it goes once the click is over.
        m_cropToolbar->hide();
        context().canvas->setToolbarEnabled(m_cropToolbar, false);
        m_cropToolbar->deleteLater();
        m_cropToolbar = nullptr;
    }
    followSelection();
    update();
}

bool ImageView::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride is accepted too, so no shortcut claims these keys and the key press reaches
    // this filter. Only the key press acts, so one keystroke acts once.
    if (m_crop && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (key == Qt::Key_Escape)
                    cancelCrop();
                else
                    applyCrop();
            }
            // Consumed, so nothing else hears Escape or Enter while the editor is open.
            return true;
        }
    }
    return CardView::eventFilter(watched, event);
}

// ---- Following the record ---------------------------------------------------------------------------

void ImageView::nodeChanged(const NodePtr& previous)
{
    const auto* before = previous->dataAs<ImageData>();
    // A new asset, or data that was not an image before, closes any editor and reloads the
    // picture.
    if (!before || before->assetId != data().assetId) {
        cancelCrop();
        requestPicture();
    }
    // Any data change can flip the hidden flag, so the toolbar's labels are redone.
    if (previous->data != node()->data)
        refreshToolbar();
    if (m_crop && (previous->data != node()->data || previous->width != node()->width ||
                   previous->height != node()->height))
        cancelCrop(); // the picture changed under the editor (undo, another window of the card)
    // Leaving the card applies the crop under way, once the store has finished this change.
    if (!m_inColumn && m_crop && previous->selected && !node()->selected)
        QMetaObject::invokeMethod(this, &ImageView::applyCrop, Qt::QueuedConnection);
    layoutControls();
    followSelection();
    update();
}

void ImageView::documentChanged(const State& state, const State& previous)
{
    // Only column cards follow a source record; a redraw happens only when followColumnSource
    // reports a change.
    if (m_inColumn && followColumnSource(state, *this, m_source)) {
        followSelection();
        update();
    }
}

QString ImageView::accessibleName() const
{
    if (empty())
        return QStringLiteral("Empty image");
    if (data().hidden)
        return QStringLiteral("Hidden image");
    return QStringLiteral("Image");
}

QList<QObject*> ImageView::accessibleParts() const
{
    // Screen readers see only the one button the card is showing at the time.
    if (empty() && m_chooseButton)
        return {m_chooseButton};
    if (!empty() && data().hidden && m_revealButton)
        return {m_revealButton};
    return {};
}

bool ImageView::hasPressAction() const
{
    // There is a press action only when a visible button has one: choosing for an empty card,
    // revealing for a hidden one.
    return empty() || data().hidden;
}

void ImageView::press()
{
    if (empty() && m_chooseButton)
        m_chooseButton->click();
    else if (!empty() && data().hidden && m_revealButton)
        m_revealButton->click();
}

void ImageView::focusInsideChanged(bool inside)
{
    m_shell.setFocusInside(inside);
}

void ImageView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(true);
    CardView::hoverEnterEvent(event);
}

void ImageView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(false);
    CardView::hoverLeaveEvent(event);
}

// ---- Painting -----------------------------------------------------------------------------------

void ImageView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    if (m_pictureDeferred) {
        // Not from inside the paint: a picture decoded already would repaint at once.
        m_pictureDeferred = false;
        QMetaObject::invokeMethod(this, &ImageView::requestPicture, Qt::QueuedConnection);
    }
    const QRectF box(QPointF(0, 0), cardSize());
    const ImageData& d = data();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // There are three looks: empty; transparent, with no card fill and the picture contained; and
    // the normal card, filled and clipped, with the picture covering it.
    if (!d.assetId) {
        paintEmpty(p, box);
    } else if (d.transparent) {
        if (selectedHere()) {
            // A transparent card has no shell to mark selection, so a faint ring is drawn one unit
            // outside the box.
            p.setPen(QPen(theme::withAlpha(theme::accent, 0.4), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), kTransparentRadius + 1, kTransparentRadius + 1);
        }
        if (m_loading == Loading::ready && d.hidden) {
            QPainterPath clip;
            clip.addRoundedRect(box, kTransparentRadius, kTransparentRadius);
            p.setClipPath(clip);
            paintHidden(p, box, PictureFit::contain);
        } else if (m_loading == Loading::ready) {
            paintPictureBody(p, box, PictureFit::contain);
        } else if (m_loading == Loading::missing) {
            paintMissing(p, box, false);
        }
    } else {
        QColor fill = m_loading == Loading::ready ? theme::card : theme::cardTint;
        if (m_loading == Loading::loading) {
            // While loading, the fill is tinted by the pulse animation's current value.
            fill = pulseFill(fill, m_pulse->currentValue().toDouble());
        }
        m_shell.paint(p, box, fill);
        QPainterPath clip;
        // The clip is inset by one unit so the picture does not paint over the shell's edge.
        clip.addRoundedRect(box.adjusted(1, 1, -1, -1), CardShell::kRadius - 1, CardShell::kRadius - 1);
        p.setClipPath(clip);
        if (m_loading == Loading::ready)
            d.hidden ? paintHidden(p, box, PictureFit::cover) : paintPictureBody(p, box, PictureFit::cover);
        else if (m_loading == Loading::missing)
            paintMissing(p, box, true);
    }
    p.restore();
}

void ImageView::paintEmpty(QPainter& p, const QRectF& box)
{
    // Without a button yet, the box's centre stands in for the bottom of the button.
    const double buttonBottom =
        m_chooseButton ? m_chooseProxy->pos().y() + m_chooseButton->height() - ChooseButton::kShadowRoom
                       : box.center().y();
    paintEmptyCard(p, box, m_shell.state(), m_dragHover, buttonBottom);
}

void ImageView::paintPictureBody(QPainter& p, const QRectF& box, PictureFit fit)
{
    if (m_picture)
        paintPicture(p, *m_picture, layoutPicture(data(), box.width(), box.height(), fit));
}

void ImageView::paintHidden(QPainter& p, const QRectF& box, PictureFit fit)
{
    if (!m_picture)
        return;
    // The blur is costly, so it is cached. It is remade only when the data object, the picture or
    // the box size differs from the last one, compared by pointer identity.
    if (m_blurred.isNull() || m_blurredData != node()->data.get() || m_blurredPicture != m_picture.get() ||
        m_blurredSize != box.size()) {
        m_blurred = blurredPicture(*m_picture, data(), box.size(), fit, kHideBlur);
        m_blurredData = node()->data.get();
        m_blurredPicture = m_picture.get();
        m_blurredSize = box.size();
    }
    // The blurred image is drawn kHideScale times the box size, centred, then clipped back to the
    // box.
    const QSizeF grown = box.size() * kHideScale;
    const QRectF target(box.center() - QPointF(grown.width() / 2, grown.height() / 2), grown);
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_blurred);
    // A 30% card-coloured veil goes over the blur.
    p.fillRect(box, theme::withAlpha(theme::card, 0.3));
    p.restore();
}

void ImageView::paintMissing(QPainter& p, const QRectF& box, bool withText)
{
    const QFont font = theme::uiFont(kHintSize);
    const double text = withText ? QFontMetricsF(font).height() : 0;
    // The icon and the optional line of text are centred as one group: with an 18-unit icon, a
    // 6-unit gap and 15-unit text, the group is 39 tall and starts 19.5 above the centre.
    const double group = kMissingIcon + (withText ? kMissingGap + text : 0);
    const double top = box.center().y() - group / 2;
    paintIcon(p, Icon::PictureOff,
              QRectF(box.center().x() - kMissingIcon / 2, top, kMissingIcon, kMissingIcon), theme::inkFaint);
    if (withText) {
        p.setFont(font);
        p.setPen(theme::inkFaint);
        p.drawText(QRectF(box.left(), top + kMissingIcon + kMissingGap, box.width(), text), Qt::AlignCenter,
                   QStringLiteral("Image unavailable"));
    }
}

void registerImageView(CardViewRegistry& registry, const ImageCardServices& services)
{
    // The factory keeps its own copy of the services and hands it to every image card it makes.
    registry.registerView(NodeType::image, [services](const CardViewContext& c, const NodePtr& n) {
        return new ImageView(c, n, services);
    });
}

} // namespace pinora
