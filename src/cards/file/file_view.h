#pragma once

#include "canvas/card_view.h"
#include "canvas/card_view_registry.h"
#include "cards/file/file_actions.h"
#include "cards/file/file_details.h"
#include "cards/file/file_layout.h"
#include "cards/shell/card_shell.h"

#include <QImage>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;
class QTimer;
class QVariantAnimation;

namespace pinora {

class ChooseButton;
class FileLibrary;
class ResizeHandles;
class SaveLink;

// What file cards need beyond the store and the canvas: the shared previews and imports, the
// host's opener, save dialog and file writes, and the system's file picker (empty when cancelled).
struct FileCardServices {
    FileLibrary* files = nullptr;
    FileHost host;
    std::function<QString()> chooseFile;
};

// The system's file picker for a file of any type.
QString chooseAnyFile();

// A file card. Empty, it is a dashed drop zone with "Choose file"; with a file it is a document
// tile: a PDF's first page or a text file's first lines across the top, then the kind icon with
// the extension, the name and "Save" with the size (or "File unavailable"). A double click opens
// the file with the system. Selected on the canvas, its side handles change its width; inside a
// column it takes the item width.
class FileView : public CardView {
    Q_OBJECT
public:
    enum class Availability { checking, ready, missing };
    // A zoom comes to rest this long before the page is rendered again at the new size.
    static constexpr int kSettleMs = 150;

    FileView(const CardViewContext& context, const NodePtr& node, const FileCardServices& services);
    ~FileView() override;

    QSizeF cardSize() const override;
    void documentChanged(const State& state, const State& previous) override;
    QString accessibleName() const override;
    QList<QObject*> accessibleParts() const override;
    bool hasPressAction() const override;
    void press() override;
    void focusInsideChanged(bool inside) override;
    bool wantsPointerAt(const QPointF& local) const override;
    void doubleClicked(const QPointF& local) override;
    CardView* fileTakerAt(const QPointF& local) override;
    void fileDragHover(bool over) override;
    bool dropFiles(const QList<QUrl>& urls) override;

    const FileData& data() const;
    bool empty() const { return !data().assetId; }
    bool inColumn() const { return m_inColumn; }
    bool adding() const;
    bool fileDragOver() const { return m_dragHover; }
    Availability availability() const { return m_availability; }
    // The band shown now: none while the file is missing or its PDF cannot be rendered.
    FilePreview band() const;
    const QImage& pdfPage() const { return m_pdfPage; }
    bool pdfFailed() const { return m_pdfFailed; }
    bool pulsing() const;
    const std::optional<QString>& previewText() const { return m_text; }
    const FileCardLayout& layout() const { return m_layout; }
    bool saveLinkShown() const { return !empty() && m_availability != Availability::missing; }
    QRectF saveLinkRect() const;
    QRectF nameRect() const;
    ChooseButton* chooseButton() const { return m_chooseButton; }
    QGraphicsProxyWidget* chooseProxy() const { return m_chooseProxy; }
    ResizeHandles* handles() const { return m_handles; }

    // Asks for the PDF's first page at this many pixels per canvas unit now, as painting at that
    // size would (offscreen pictures are not painted before they are drawn for good).
    void preparePdfAt(double pixelsPerUnit);

    // Adds the file at a path to this empty card (as "Choose file" and drops do).
    void addFile(const QString& path);
    // Opens the file with the system's default application; saves a copy where the user says.
    void openFile();
    void saveCopy();

Q_SIGNALS:
    // Availability, the text or a rendered page arrived (or the PDF proved unreadable).
    void previewChanged();
    // A file import for this card finished, taken or not.
    void addingFinished();

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override { return CardShell::reach() + 3; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool selectedHere() const;
    void followAsset();
    void followAvailability();
    void followText();
    void followAdding();
    void followHover(const QPointF& local);
    void followSelection();
    void relayout();
    void updatePulse();
    void requestPdf();
    void takePdf(QSize pixels, const QImage& page);
    void wantPdfAt(QSize pixels);
    void paintEmpty(QPainter& p, const QRectF& box);
    void paintPdfBand(QPainter& p);
    void paintTextBand(QPainter& p);
    void paintInfoRow(QPainter& p);

    FileCardServices m_services;
    CardShell m_shell;
    bool m_inColumn = false;
    NodePtr m_source; // inside a column: the item as stored (its selection)
    FileCardLayout m_layout;
    QString m_assetId; // the asset the previews below belong to

    Availability m_availability = Availability::checking;
    std::optional<QString> m_text;
    std::unique_ptr<QTextLayout> m_textLayout; // laid out for m_textWidth
    double m_textWidth = -1;
    int m_textLines = 0;

    QImage m_pdfPage;
    QSize m_pdfPixels; // the size m_pdfPage was rendered at
    QSize m_pdfWanted; // the size the card is drawn at now
    QSize m_pdfAsked;  // the size of the render under way
    bool m_pdfFailed = false;
    QTimer* m_settle = nullptr;
    QVariantAnimation* m_pulse = nullptr;

    bool m_dragHover = false;
    bool m_linkHover = false;
    bool m_linkPressed = false;
    ChooseButton* m_chooseButton = nullptr;
    QGraphicsProxyWidget* m_chooseProxy = nullptr;
    ResizeHandles* m_handles = nullptr;
    SaveLink* m_saveLink = nullptr;
};

// Registers the file card view.
void registerFileView(CardViewRegistry& registry, const FileCardServices& services);

} // namespace pinora
