#pragma once

#include "canvas/card_view.h"
#include "canvas/card_view_registry.h"
#include "cards/image/picture_library.h"
#include "cards/link/link_layout.h"
#include "cards/shell/card_shell.h"

#include <QFutureWatcher>
#include <QPointer>

#include <expected>
#include <functional>

class QGraphicsProxyWidget;
class QVariantAnimation;

namespace pinora {

class AddressField;
class LinkPart;
class LinkPreviewFetcher;
class ResizeHandles;

// What link cards need beyond the store and the canvas.
struct LinkCardServices {
    PictureLibrary* pictures = nullptr;     // preview pictures and site icons
    LinkPreviewFetcher* previews = nullptr; // none: previews are never fetched
    // Opens an address with the system.
    std::function<std::expected<void, QString>(const QString& url)> openUrl;
};

// A link card. Without an address, or while editing, it is a form with the address field;
// with an address it shows the host (plain view) until a preview is stored, and then the
// preview: the page's picture, its site icon and address, its title as a link and its
// description. A click on the link text, the title or "Play video" opens the address with the
// system (with Shift or Ctrl held it only selects); a double click edits the address. On the
// canvas, while selected, side handles change its width; in a column it takes the item width.
class LinkView : public CardView {
    Q_OBJECT
public:
    enum class Mode { form, plain, preview };
    // The parts of the card a pointer can act on.
    enum class Part { none, field, linkText, address, title, play };
    enum class Loading { none, loading, ready, missing };

    static constexpr double kDefaultWidth = 320;
    static constexpr double kMinWidth = 200;
    static constexpr double kPad = 12;
    static constexpr double kTile = 36;
    static constexpr double kGap = 12;
    static constexpr double kPlayDiameter = 48;

    LinkView(const CardViewContext& context, const NodePtr& node, const LinkCardServices& services);
    ~LinkView() override;

    QSizeF cardSize() const override { return m_size; }
    bool wantsPointerAt(const QPointF& local) const override;
    void clickedAt(const QPointF& local, Qt::KeyboardModifiers modifiers) override;
    void doubleClicked(const QPointF& local) override;
    void documentChanged(const State& state, const State& previous) override;
    void editRequested() override;
    QString accessibleName() const override;
    QList<QObject*> accessibleParts() const override;
    void focusInsideChanged(bool inside) override { m_shell.setFocusInside(inside); }

    const UrlData& data() const;
    Mode mode() const;
    bool editing() const { return m_editing; }
    bool inColumn() const { return m_inColumn; }
    AddressField* field() const { return m_field; }
    ResizeHandles* handles() const { return m_handles; }
    // The address when a preview fetch is due for it (an address, no preview stored), else empty.
    QString dueAddress() const;
    // The icon tile pulses while a fetch for the card runs.
    bool pulsing() const;
    Loading pictureLoading() const { return m_picture.loading; }
    Loading iconLoading() const { return m_icon.loading; }
    // Geometry in card coordinates (empty when the part is not shown).
    QRectF partRect(Part part) const;
    Part partAt(const QPointF& local) const;
    QRectF pictureRect() const;
    const WrappedText& titleText() const { return m_title; }
    const WrappedText& descriptionText() const { return m_description; }

    // Switches to the form with the address, focused and selected.
    void startEditing();
    void openLink();

Q_SIGNALS:
    // The preview's picture or site icon finished loading.
    void picturesChanged();

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 3; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    struct PictureSlot {
        QString assetId;
        Loading loading = Loading::none;
        PicturePtr picture;
        QFutureWatcher<PicturePtr>* watcher = nullptr;
    };

    bool selectedHere() const;
    double width() const;
    void relayout();
    void followSelection();
    void followFetch();
    void requestPictures();
    void load(PictureSlot& slot, const std::optional<QString>& assetId);
    void ensureField();
    void focusField();
    void fieldFinished(bool commit, bool focusLost);
    void leaveEditing();
    void setHoverPart(Part part);
    void paintTile(QPainter& p, const QRectF& tile) const;
    void paintPlain(QPainter& p) const;
    void paintPreview(QPainter& p, const QRectF& box) const;
    void paintPlayButton(QPainter& p) const;
    double pulseOpacity() const;

    LinkCardServices m_services;
    CardShell m_shell;
    bool m_inColumn = false;
    NodePtr m_source; // inside a column: the item as stored (its selection)
    QSizeF m_size;
    bool m_editing = false;
    bool m_invalid = false;
    Part m_hover = Part::none;

    // Laid out for the current mode and width.
    WrappedText m_host;
    WrappedText m_address;
    WrappedText m_title;
    WrappedText m_description;
    WrappedText m_hint;
    QRectF m_tileRect;
    QRectF m_fieldRect;
    QRectF m_bandRect;
    QRectF m_iconRect;
    QPointF m_hostAt, m_addressAt, m_titleAt, m_descriptionAt, m_hintAt;

    PictureSlot m_picture;
    PictureSlot m_icon;
    QVariantAnimation* m_pulse = nullptr;

    AddressField* m_field = nullptr;
    QGraphicsProxyWidget* m_proxy = nullptr;
    ResizeHandles* m_handles = nullptr;
    mutable QList<QPointer<LinkPart>> m_parts;
};

// Registers the link card view.
void registerLinkView(CardViewRegistry& registry, const LinkCardServices& services);

} // namespace pinora
