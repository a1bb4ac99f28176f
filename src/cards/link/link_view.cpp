#include "cards/link/link_view.h"

#include "canvas/canvas_view.h"
#include "canvas/focus_when_shown.h"
#include "canvas/icons.h"
#include "canvas/theme.h"
#include "cards/board/rename_field.h"
#include "cards/link/address_field.h"
#include "cards/link/link_parts.h"
#include "cards/link/link_preview_fetcher.h"
#include "cards/shell/column_source.h"
#include "cards/shell/resize_handles.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "io/preview/web_address.h"
#include "support/log.h"

#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

constexpr double kTileRadius = 6;
constexpr double kTileIcon = 16;
constexpr double kHintGap = 6;
constexpr double kHintIndent = LinkView::kTile + LinkView::kGap;
constexpr double kHintSize = 11.5;
constexpr double kHostSize = 14;
constexpr double kHostLine = 20;
constexpr double kAddressSize = 12;
constexpr double kAddressLine = 16;
constexpr double kSideMargin = 16;
constexpr double kTextTop = 14;
constexpr double kTextBottom = 16;
constexpr double kRowHeight = 16;
constexpr double kRowGap = 8;
constexpr double kSiteIcon = 16;
constexpr double kSiteIconRadius = 3;
constexpr double kFallbackIcon = 13;
constexpr double kBlockGap = 8;
constexpr double kTitleSize = 15;
constexpr double kTitleLine = kTitleSize * 1.375;
constexpr int kTitleLines = 3;
constexpr double kDescriptionSize = 13;
constexpr double kDescriptionLine = kDescriptionSize * 1.45;
constexpr int kDescriptionLines = 4;
constexpr double kUnderlineOffset = 3;
constexpr double kPlaySymbol = 20;
constexpr int kPulseMs = 2000;

// The part of a picture that covers a box, centred, in the picture's own pixels.
QRectF coverSource(const QSizeF& picture, const QSizeF& box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2),
                  shown);
}

// Draws a decoded picture into a target from its copy nearest the size it reaches on the device.
void drawPicture(QPainter& p, const Picture& picture, const QRectF& target, const QRectF& source)
{
    const QTransform device = p.deviceTransform();
    const double factor = std::hypot(device.m11(), device.m12());
    const QSizeF full = picture.size();
    const double scale = target.width() / std::max(1.0, source.width());
    const QImage& level = picture.levelFor(full * scale * factor);
    const double k = double(level.width()) / std::max(1.0, full.width());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, level, QRectF(source.topLeft() * k, source.size() * k));
    p.restore();
}

} // namespace

LinkView::LinkView(const CardViewContext& context, const NodePtr& node, const LinkCardServices& services)
    : CardView(context, node), m_services(services), m_shell(this, this)
{
    setAcceptHoverEvents(true);
    if (context.store) {
        const State& state = context.store->state();
        const BoardPtr* board = state.boards.find(context.boardId);
        m_inColumn = board && (*board)->isColumn();
        if (m_inColumn)
            if (auto found = findNode(state, context.boardId, node->id))
                m_source = found->node;
    }

    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(kPulseMs);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });

    m_shell.setSelected(selectedHere());
    m_shell.finishTransition();
    relayout();
    requestPictures();
    followSelection();
    if (m_services.previews) {
        connect(m_services.previews, &LinkPreviewFetcher::runningChanged, this, [this](const QString& id) {
            if (id == nodeId())
                followFetch();
        });
        m_services.previews->watch(this);
    }
    followFetch();
}

LinkView::~LinkView()
{
    if (m_services.previews)
        m_services.previews->unwatch(this);
    if (m_field)
        m_field->disconnect(this);
}

const UrlData& LinkView::data() const
{
    static const UrlData none;
    const auto* d = node()->dataAs<UrlData>();
    return d ? *d : none;
}

LinkView::Mode LinkView::mode() const
{
    if (m_editing || data().url.isEmpty())
        return Mode::form;
    return data().shownPreview() ? Mode::preview : Mode::plain;
}

QString LinkView::dueAddress() const
{
    const UrlData& d = data();
    return d.url.isEmpty() || d.preview.has_value() ? QString() : d.url;
}

bool LinkView::pulsing() const
{
    return mode() == Mode::plain && m_services.previews &&
           m_services.previews->isRunning(nodeId(), data().url);
}

bool LinkView::selectedHere() const
{
    return m_inColumn ? (m_source && m_source->selected) : node()->selected;
}

double LinkView::width() const
{
    return node()->width.value_or(kDefaultWidth);
}

// ---- Layout ---------------------------------------------------------------------------------------

void LinkView::relayout()
{
    const double w = width();
    const UrlData& d = data();
    m_host = {};
    m_address = {};
    m_title = {};
    m_description = {};
    m_hint = {};
    m_fieldRect = {};
    m_bandRect = {};
    m_iconRect = {};
    m_tileRect = QRectF(kPad, kPad, kTile, kTile);
    QSizeF size;

    switch (mode()) {
    case Mode::form: {
        m_fieldRect = QRectF(kPad + kTile + kGap, kPad, std::max(0.0, w - 2 * kPad - kTile - kGap), kTile);
        double bottom = m_tileRect.bottom();
        if (m_invalid) {
            const double lineHeight = std::ceil(kHintSize * 1.4);
            m_hint = WrappedText(kAddressHint, theme::uiFont(kHintSize), w - 2 * kPad - kHintIndent, 1,
                                 lineHeight);
            m_hintAt = QPointF(kPad + kHintIndent, bottom + kHintGap);
            bottom += kHintGap + lineHeight;
        }
        size = QSizeF(w, bottom + kPad);
        break;
    }
    case Mode::plain: {
        const double textX = kPad + kTile + kGap;
        const double textWidth = std::max(0.0, w - textX - kPad);
        const QString host = displayHost(d.url);
        m_host = WrappedText(host, theme::uiFont(kHostSize, 500), textWidth, 1, kHostLine);
        QString shown = displayAddress(d.url);
        if (shown.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            shown.remove(0, 4);
        if (shown != host)
            m_address = WrappedText(shown, theme::uiFont(kAddressSize), textWidth, 1, kAddressLine);
        const double block = m_host.height() + m_address.height();
        const double top = m_tileRect.center().y() - block / 2;
        m_hostAt = QPointF(textX, top);
        m_addressAt = QPointF(textX, top + m_host.height());
        size = QSizeF(w, kPad + std::max(kTile, block) + kPad);
        break;
    }
    case Mode::preview: {
        const LinkPreview& p = *d.shownPreview();
        double y = 0;
        if (p.imageAssetId) {
            m_bandRect = QRectF(0, 0, w, pictureBandHeight(w, p.imageWidth, p.imageHeight));
            y = m_bandRect.bottom();
        }
        const double textWidth = std::max(0.0, w - 2 * kSideMargin);
        y += kTextTop;
        m_iconRect = QRectF(kSideMargin, y, kSiteIcon, kSiteIcon);
        m_address = WrappedText(displayAddress(d.url), theme::uiFont(kAddressSize),
                                std::max(0.0, textWidth - kSiteIcon - kRowGap), 1, kRowHeight);
        m_addressAt = QPointF(kSideMargin + kSiteIcon + kRowGap, y);
        y += kRowHeight + kBlockGap;
        const QString title = p.title && !p.title->isEmpty() ? *p.title : displayHost(d.url);
        m_title = WrappedText(title, theme::uiFont(kTitleSize, 600), textWidth, kTitleLines, kTitleLine);
        m_titleAt = QPointF(kSideMargin, y);
        y += m_title.height();
        if (p.description && !p.description->isEmpty()) {
            m_description = WrappedText(*p.description, theme::uiFont(kDescriptionSize), textWidth,
                                        kDescriptionLines, kDescriptionLine);
            y += kBlockGap;
            m_descriptionAt = QPointF(kSideMargin, y);
            y += m_description.height();
        }
        size = QSizeF(w, y + kTextBottom);
        break;
    }
    }

    if (mode() == Mode::form)
        ensureField();
    if (m_proxy) {
        const bool form = mode() == Mode::form;
        m_proxy->setVisible(form);
        if (form)
            m_proxy->setGeometry(m_fieldRect);
    }
    if (size != m_size) {
        prepareGeometryChange();
        m_size = size;
        layoutChanged();
        if (m_handles)
            m_handles->follow();
    }
    update();
}

QRectF LinkView::pictureRect() const
{
    return m_bandRect;
}

QRectF LinkView::partRect(Part part) const
{
    switch (part) {
    case Part::none:
        return {};
    case Part::field:
        return mode() == Mode::form ? m_fieldRect : QRectF();
    case Part::linkText:
        return mode() == Mode::plain && !m_host.isEmpty()
                   ? QRectF(m_hostAt, QSizeF(m_host.lineWidth(0), m_host.lineHeight()))
                   : QRectF();
    case Part::address:
        if (m_address.isEmpty() || mode() == Mode::form)
            return {};
        return QRectF(m_addressAt, QSizeF(m_address.lineWidth(0), m_address.lineHeight()));
    case Part::title: {
        if (mode() != Mode::preview || m_title.isEmpty())
            return {};
        double widest = 0;
        for (int i = 0; i < m_title.lineCount(); ++i)
            widest = std::max(widest, m_title.lineWidth(i));
        return QRectF(m_titleAt, QSizeF(widest, m_title.height()));
    }
    case Part::play: {
        const LinkPreview* p = data().shownPreview();
        if (mode() != Mode::preview || !p || p->kind != QLatin1String("video") ||
            m_picture.loading != Loading::ready)
            return {};
        return QRectF(m_bandRect.center() - QPointF(kPlayDiameter / 2, kPlayDiameter / 2),
                      QSizeF(kPlayDiameter, kPlayDiameter));
    }
    }
    return {};
}

LinkView::Part LinkView::partAt(const QPointF& local) const
{
    if (const QRectF play = partRect(Part::play); !play.isEmpty()) {
        const QPointF d = local - play.center();
        if (d.x() * d.x() + d.y() * d.y() <= kPlayDiameter * kPlayDiameter / 4)
            return Part::play;
    }
    if (mode() == Mode::preview) {
        // Each title line is a link as wide as its own text.
        for (int i = 0; i < m_title.lineCount(); ++i)
            if (QRectF(m_titleAt + QPointF(0, i * m_title.lineHeight()),
                       QSizeF(m_title.lineWidth(i), m_title.lineHeight()))
                    .contains(local))
                return Part::title;
    }
    for (Part part : {Part::field, Part::linkText, Part::address})
        if (partRect(part).contains(local))
            return part;
    return Part::none;
}

// ---- Pointer ----------------------------------------------------------------------------------------

bool LinkView::wantsPointerAt(const QPointF& local) const
{
    // Presses in the field place the caret and select text; they never move the card.
    return mode() == Mode::form && m_fieldRect.contains(local);
}

void LinkView::clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier))
        return; // those clicks only select
    const Part part = partAt(local);
    if (part == Part::linkText || part == Part::title || part == Part::play)
        openLink();
}

void LinkView::doubleClicked(const QPointF&)
{
    if (mode() != Mode::form)
        startEditing();
}

void LinkView::openLink()
{
    const QString url = data().url;
    if (url.isEmpty() || !m_services.openUrl)
        return;
    if (auto opened = m_services.openUrl(url); !opened)
        log::warning(QStringLiteral("could not open link"), url + QLatin1Char(' ') + opened.error());
}

void LinkView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(true);
    setHoverPart(partAt(event->pos()));
    CardView::hoverEnterEvent(event);
}

void LinkView::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setHoverPart(partAt(event->pos()));
    CardView::hoverMoveEvent(event);
}

void LinkView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(false);
    setHoverPart(Part::none);
    CardView::hoverLeaveEvent(event);
}

void LinkView::setHoverPart(Part part)
{
    if (part == m_hover)
        return;
    m_hover = part;
    const bool link = part == Part::linkText || part == Part::title || part == Part::play;
    if (link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // The full address shows over the link text and the address line.
    setToolTip(part == Part::linkText || part == Part::address ? data().url : QString());
    update();
}

// ---- Editing ----------------------------------------------------------------------------------------

void LinkView::ensureField()
{
    if (m_field)
        return;
    m_field = new AddressField;
    m_field->setText(data().url);
    m_proxy = new QGraphicsProxyWidget(this);
    m_proxy->setWidget(m_field);
    m_proxy->setZValue(5);
    m_proxy->setGeometry(m_fieldRect);
    m_proxy->setVisible(mode() == Mode::form);
    // After the key or focus event: the answer may hide the field.
    connect(
        m_field, &AddressField::finished, this, [this](bool commit) { fieldFinished(commit, false); },
        Qt::QueuedConnection);
    connect(
        m_field, &AddressField::focusLost, this, [this] { fieldFinished(true, true); }, Qt::QueuedConnection);
    // Typing clears the mark of a refused address.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        if (m_invalid) {
            m_invalid = false;
            relayout();
        }
    });
}

void LinkView::focusField()
{
    ensureField();
    focusWhenShown(
        m_field, [field = m_field] { return field; }, selectAllText);
}

void LinkView::startEditing()
{
    m_editing = true;
    ensureField();
    m_field->setText(data().url);
    relayout();
    focusField();
}

void LinkView::editRequested()
{
    if (mode() == Mode::form)
        focusField();
}

void LinkView::fieldFinished(bool commit, bool focusLost)
{
    if (!m_field || mode() != Mode::form)
        return;
    if (focusLost && m_field->hasFocus())
        return; // the focus came back before this was handled
    const QString stored = data().url;
    const EntryOutcome outcome = commit ? entryOutcome(m_field->text()) : EntryOutcome{};
    switch (outcome.kind) {
    case EntryOutcome::Kind::restore:
        m_field->setText(stored);
        m_invalid = false;
        m_field->setInvalid(false);
        leaveEditing();
        break;
    case EntryOutcome::Kind::invalid:
        m_invalid = true;
        m_field->setInvalid(true);
        relayout();
        break;
    case EntryOutcome::Kind::commit:
        m_field->setText(outcome.address);
        m_invalid = false;
        m_field->setInvalid(false);
        leaveEditing();
        if (outcome.address != stored && context().store)
            context().store->setLinkUrl(context().boardId, nodeId(), outcome.address);
        break;
    }
}

void LinkView::leaveEditing()
{
    const bool hadFocus = m_field && m_field->hasFocus();
    m_editing = false;
    relayout();
    // The keyboard stays with the card once its field goes.
    if (hadFocus && mode() != Mode::form)
        setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        m_field->selectAll();
}

// ---- Following the record -----------------------------------------------------------------------------

void LinkView::nodeChanged(const NodePtr& previous)
{
    const auto* before = previous->dataAs<UrlData>();
    const bool dataChanged = previous->data != node()->data;
    if (dataChanged && m_field && !m_editing && (!before || before->url != data().url))
        m_field->setText(data().url);
    if (dataChanged || previous->width != node()->width)
        relayout();
    if (dataChanged)
        requestPictures();
    followSelection();
    if (m_services.previews && dataChanged)
        m_services.previews->viewChanged(this);
    followFetch();
}

void LinkView::documentChanged(const State& state, const State&)
{
    if (m_inColumn && followColumnSource(state, *this, m_source))
        followSelection();
}

void LinkView::followSelection()
{
    const bool selected = selectedHere();
    m_shell.setSelected(selected);
    if (!m_inColumn)
        followWidthHandles(this, m_handles, selected, kMinWidth);
}

void LinkView::followFetch()
{
    // The tile pulses while a fetch runs, the picture band while its picture decodes.
    const bool pulse = pulsing() || (mode() == Mode::preview && m_picture.loading == Loading::loading);
    if (pulse && m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    else if (!pulse && m_pulse->state() == QAbstractAnimation::Running)
        m_pulse->stop();
    update();
}

// ---- Pictures ---------------------------------------------------------------------------------------

void LinkView::requestPictures()
{
    const LinkPreview* p = data().shownPreview();
    load(m_picture, p ? p->imageAssetId : std::nullopt);
    load(m_icon, p ? p->faviconAssetId : std::nullopt);
}

void LinkView::load(PictureSlot& slot, const std::optional<QString>& assetId)
{
    const QString id = assetId.value_or(QString());
    if (id == slot.assetId && slot.loading != Loading::none)
        return;
    slot.assetId = id;
    slot.picture.reset();
    delete slot.watcher;
    slot.watcher = nullptr;
    if (id.isEmpty()) {
        slot.loading = Loading::none;
        return;
    }
    if (!m_services.pictures) {
        slot.loading = Loading::missing;
        return;
    }
    QFuture<PicturePtr> future = m_services.pictures->picture(id);
    if (future.isFinished()) {
        slot.picture = future.isCanceled() ? nullptr : future.result();
        slot.loading = slot.picture ? Loading::ready : Loading::missing;
        return;
    }
    slot.loading = Loading::loading;
    PictureSlot* target = &slot;
    slot.watcher = new QFutureWatcher<PicturePtr>(this);
    connect(slot.watcher, &QFutureWatcher<PicturePtr>::finished, this, [this, target, id] {
        QFutureWatcher<PicturePtr>* watcher = target->watcher;
        if (!watcher || target->assetId != id)
            return;
        target->watcher = nullptr;
        watcher->deleteLater();
        target->picture = watcher->future().isCanceled() ? nullptr : watcher->future().result();
        target->loading = target->picture ? Loading::ready : Loading::missing;
        followFetch();
        Q_EMIT picturesChanged();
    });
    slot.watcher->setFuture(future);
}

// ---- Accessibility ------------------------------------------------------------------------------------

QString LinkView::accessibleName() const
{
    const UrlData& d = data();
    if (const LinkPreview* p = d.shownPreview(); p && p->title && !p->title->isEmpty())
        return *p->title;
    if (!d.url.isEmpty())
        return displayHost(d.url);
    return QStringLiteral("Link");
}

QList<QObject*> LinkView::accessibleParts() const
{
    QList<QObject*> out;
    if (mode() == Mode::form) {
        if (m_field)
            out << m_field;
        return out;
    }
    const auto part = [&](Part which) {
        for (const QPointer<LinkPart>& existing : std::as_const(m_parts))
            if (existing && existing->part() == which)
                return static_cast<QObject*>(existing.data());
        auto* made = new LinkPart(const_cast<LinkView*>(this), which);
        m_parts << made;
        return static_cast<QObject*>(made);
    };
    for (Part which : {Part::play, Part::linkText, Part::title})
        if (!partRect(which).isEmpty())
            out << part(which);
    return out;
}

// ---- Painting -----------------------------------------------------------------------------------------

double LinkView::pulseOpacity() const
{
    // The pulse: full opacity down to half and back.
    return 1.0 - 0.5 * m_pulse->currentValue().toDouble();
}

void LinkView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QRectF box(QPointF(0, 0), m_size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    m_shell.paint(p, box, theme::card);
    switch (mode()) {
    case Mode::form:
        paintTile(p, m_tileRect);
        if (!m_hint.isEmpty()) {
            p.setPen(theme::danger);
            m_hint.paint(p, m_hintAt);
        }
        break;
    case Mode::plain:
        paintPlain(p);
        break;
    case Mode::preview:
        paintPreview(p, box);
        break;
    }
    p.restore();
}

void LinkView::paintTile(QPainter& p, const QRectF& tile) const
{
    p.save();
    if (pulsing())
        p.setOpacity(pulseOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(theme::cardTint);
    p.drawRoundedRect(tile, kTileRadius, kTileRadius);
    const QRectF icon(tile.center() - QPointF(kTileIcon / 2, kTileIcon / 2), QSizeF(kTileIcon, kTileIcon));
    p.drawPixmap(icon.topLeft(), iconPixmap(Icon::Link, theme::inkMuted, int(kTileIcon)));
    p.restore();
}

void LinkView::paintPlain(QPainter& p) const
{
    paintTile(p, m_tileRect);
    p.setPen(theme::link);
    m_host.paint(p, m_hostAt);
    if (m_hover == Part::linkText && !m_host.isEmpty()) {
        const double y = m_hostAt.y() + m_host.baseline(0) + 1.5;
        p.fillRect(QRectF(m_hostAt.x(), y, m_host.lineWidth(0), 1), theme::link);
    }
    if (!m_address.isEmpty()) {
        p.setPen(theme::inkMuted);
        m_address.paint(p, m_addressAt);
    }
}

void LinkView::paintPreview(QPainter& p, const QRectF& box) const
{
    QPainterPath clip;
    clip.addRoundedRect(box.adjusted(1, 1, -1, -1), CardShell::kRadius - 1, CardShell::kRadius - 1);
    p.save();
    p.setClipPath(clip);
    if (!m_bandRect.isEmpty()) {
        if (m_picture.loading == Loading::ready && m_picture.picture) {
            drawPicture(p, *m_picture.picture, m_bandRect,
                        coverSource(m_picture.picture->size(), m_bandRect.size()));
        } else {
            p.save();
            if (m_picture.loading == Loading::loading)
                p.setOpacity(pulseOpacity());
            p.fillRect(m_bandRect, theme::cardTint);
            p.restore();
        }
        paintPlayButton(p);
    }
    p.restore();

    // The site icon, or the link icon when there is none or it does not load.
    if (m_icon.loading == Loading::ready && m_icon.picture) {
        const QSizeF natural = m_icon.picture->size();
        const double scale =
            std::min(m_iconRect.width() / natural.width(), m_iconRect.height() / natural.height());
        const QSizeF shown = natural * scale;
        const QRectF target(m_iconRect.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        QPainterPath round;
        round.addRoundedRect(m_iconRect, kSiteIconRadius, kSiteIconRadius);
        p.save();
        p.setClipPath(round, Qt::IntersectClip);
        drawPicture(p, *m_icon.picture, target, QRectF(QPointF(0, 0), natural));
        p.restore();
    } else if (m_icon.loading != Loading::loading) {
        const QRectF icon(m_iconRect.center() - QPointF(kFallbackIcon / 2, kFallbackIcon / 2),
                          QSizeF(kFallbackIcon, kFallbackIcon));
        p.drawPixmap(icon.topLeft(), iconPixmap(Icon::Link, theme::inkFaint, int(kFallbackIcon)));
    }
    p.setPen(theme::inkMuted);
    m_address.paint(p, m_addressAt);

    p.setPen(theme::link);
    m_title.paint(p, m_titleAt);
    const QColor underline = theme::withAlpha(theme::link, m_hover == Part::title ? 1.0 : 0.4);
    for (int i = 0; i < m_title.lineCount(); ++i) {
        const double y = m_titleAt.y() + m_title.baseline(i) + kUnderlineOffset - 1;
        p.fillRect(QRectF(m_titleAt.x(), y, m_title.lineWidth(i), 1), underline);
    }
    if (!m_description.isEmpty()) {
        p.setPen(theme::inkMuted);
        m_description.paint(p, m_descriptionAt);
    }
}

void LinkView::paintPlayButton(QPainter& p) const
{
    const QRectF button = partRect(Part::play);
    if (button.isEmpty())
        return;
    theme::paintShadow(p, button, kPlayDiameter / 2, theme::Shadow::Float);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, m_hover == Part::play ? 0.7f : 0.55f));
    p.drawEllipse(button);
    // The play symbol, a little right of centre so that it looks centred.
    const QRectF symbol(button.center() - QPointF(kPlaySymbol / 2 - 1.5, kPlaySymbol / 2),
                        QSizeF(kPlaySymbol, kPlaySymbol));
    QPainterPath triangle;
    triangle.moveTo(symbol.left() + 4, symbol.top() + 2);
    triangle.lineTo(symbol.right() - 2, symbol.center().y());
    triangle.lineTo(symbol.left() + 4, symbol.bottom() - 2);
    triangle.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(triangle);
}

void registerLinkView(CardViewRegistry& registry, const LinkCardServices& services)
{
    registry.registerView(NodeType::url, [services](const CardViewContext& c, const NodePtr& n) {
        return new LinkView(c, n, services);
    });
}

} // namespace pinora
