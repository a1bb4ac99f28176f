#pragma once

#include "canvas/card_view.h"
#include "canvas/card_view_registry.h"
#include "cards/image/image_geometry.h"
#include "cards/image/picture_library.h"
#include "cards/shell/card_shell.h"

#include <QFutureWatcher>
#include <QPointer>

#include <functional>

class QGraphicsProxyWidget;
class QVariantAnimation;

namespace pinora {

class CardToolbar;
class ChooseButton;
class CropEditor;
class ResizeHandles;
class RevealButton;
class ToolbarButton;

// What image cards need beyond the store and the canvas: the shared pictures and a way to ask
// the user for a picture file (empty when cancelled).
struct ImageCardServices {
    PictureLibrary* pictures = nullptr;
    std::function<QString()> choosePicture;
};

// The system's file picker for pictures.
QString choosePictureFile();

// An image card. Empty, it is a dashed drop zone with "Choose image"; with a picture it draws it
// cropped, turned and mirrored into its box (the stored picture is never changed), or blurred
// behind a veil with a reveal button while hidden. Selected alone, it shows the "Image edits"
// toolbar and resize handles that keep its proportions; "Crop" opens the crop editor. Inside a
// column it takes the item width, its height follows the picture, and its toolbar (without
// "Crop") stands above it while it is the selected item.
class ImageView : public CardView {
    Q_OBJECT
public:
    enum class Loading { loading, ready, missing };
    static constexpr double kMinWidth = 48;
    static constexpr double kMinHeight = 24;
    static constexpr double kHideBlur = 24;
    static constexpr double kHideScale = 1.15;

    ImageView(const CardViewContext& context, const NodePtr& node, const ImageCardServices& services);
    ~ImageView() override;

    QSizeF cardSize() const override;
    void documentChanged(const State& state, const State& previous) override;
    QString accessibleName() const override;
    QList<QObject*> accessibleParts() const override;
    bool hasPressAction() const override;
    void press() override;
    void focusInsideChanged(bool inside) override;
    CardView* fileTakerAt(const QPointF& local) override;
    // Empty: a picture dropped on the card fills it.
    bool takesFiles() const;
    void fileDragHover(bool over) override;
    bool dropFiles(const QList<QUrl>& urls) override;

    const ImageData& data() const;
    bool empty() const { return !data().assetId; }
    bool inColumn() const { return m_inColumn; }
    Loading loading() const { return m_loading; }
    const PicturePtr& picture() const { return m_picture; }
    bool adding() const;
    bool fileDragOver() const { return m_dragHover; }

    // Adds the picture in a file to this empty card (as "Choose image" and drops do).
    void addPictureFile(const QString& path);

    // Made the first time they show: null before that.
    ChooseButton* chooseButton() const { return m_chooseButton; }
    RevealButton* revealButton() const { return m_revealButton; }
    QGraphicsProxyWidget* revealProxy() const { return m_revealProxy; }
    CardToolbar* toolbar() const { return m_toolbar; }
    ToolbarButton* toolbarButton(const QString& label) const;
    ResizeHandles* handles() const { return m_handles; }

    // The crop editor and its toolbar.
    void openCropEditor();
    void applyCrop();
    void cancelCrop();
    void resetCrop();
    CropEditor* cropEditor() const { return m_crop; }
    CardToolbar* cropToolbar() const { return m_cropToolbar; }

Q_SIGNALS:
    // The picture finished loading (ready or missing).
    void loaded();
    // A picture import for this card finished, taken or not.
    void addingFinished();

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 3; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool selectedHere() const;
    void requestPicture();
    void ensureChooseButton();
    void ensureRevealButton();
    void setLoading(Loading loading);
    void layoutControls();
    void followSelection();
    void buildToolbar();
    void refreshToolbar();
    void followAdding();
    void closeCropEditor();
    void paintEmpty(QPainter& p, const QRectF& box);
    void paintPictureBody(QPainter& p, const QRectF& box, PictureFit fit);
    void paintHidden(QPainter& p, const QRectF& box, PictureFit fit);
    void paintMissing(QPainter& p, const QRectF& box, bool withText);

    ImageCardServices m_services;
    CardShell m_shell;
    bool m_inColumn = false;
    NodePtr m_source; // inside a column: the item as stored (its selection)

    Loading m_loading = Loading::loading;
    QString m_loadingId;
    PicturePtr m_picture;
    QFutureWatcher<PicturePtr>* m_pictureWatcher = nullptr;
    bool m_pictureDeferred = false; // asked for when first drawn
    QVariantAnimation* m_pulse = nullptr;

    // The blurred drawing of a hidden picture, kept while the picture, data and size stay.
    QImage m_blurred;
    const void* m_blurredData = nullptr;
    const Picture* m_blurredPicture = nullptr;
    QSizeF m_blurredSize;

    bool m_dragHover = false;
    ChooseButton* m_chooseButton = nullptr;
    QGraphicsProxyWidget* m_chooseProxy = nullptr;
    RevealButton* m_revealButton = nullptr;
    QGraphicsProxyWidget* m_revealProxy = nullptr;

    ResizeHandles* m_handles = nullptr;
    CardToolbar* m_toolbar = nullptr;
    QList<ToolbarButton*> m_toolbarButtons;
    CropEditor* m_crop = nullptr;
    CardToolbar* m_cropToolbar = nullptr;
};

// Registers the image card view.
void registerImageView(CardViewRegistry& registry, const ImageCardServices& services);

} // namespace pinora
