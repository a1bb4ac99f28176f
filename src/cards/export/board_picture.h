#pragma once

#include "canvas/card_view_registry.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "document/board_store.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace pinora {

class AssetStore;
class CanvasView;
class DrawingMode;
class FileLibrary;
class PictureLibrary;

enum class PictureFormat { png, pdf, svg };

struct PictureOptions {
    PictureFormat format = PictureFormat::png;
    int scale = 1;       // pixels per canvas unit in a PNG: 1 or 2
    QStringList nodeIds; // only these cards of the board; empty: every card
    bool grid = false;   // the dots of the canvas behind the cards
    QColor canvas;       // the canvas colour; the theme's default when invalid
    QColor gridColor;    // the dots' colour; the theme's default when invalid
};

// The finest scale of a PNG, in pixels per canvas unit.
inline constexpr int kMaxPictureScale = 2;
// Space around the cards in a picture, in canvas units.
inline constexpr double kPictureMargin = 40;
// A PNG is drawn in bands at most this many pixels on a side, so memory stays bounded
// whatever the picture's size.
inline constexpr int kPictureTile = 16384;
// PDF pages larger than this many points on a side are not shown by common readers: bigger
// boards are scaled down to fit.
inline constexpr double kMaxPdfPagePoints = 14400;

struct PictureExport {
    QSize size; // pixels (PNG, SVG) or points (PDF)
    int bands = 1;
};

using PictureProgress = std::function<void(int done, int total)>;

// One board drawn offscreen by the same card views as the canvas, with no selection marks,
// handles or toolbars, for writing as a PNG, PDF or SVG file. The card views get their pictures
// and file previews from the asset store; the document is a copy and never changes. Lives on
// the UI thread, like every widget.
class BoardPicture {
public:
    BoardPicture(const State& state, const QString& boardId, AssetStore& assets);
    ~BoardPicture();
    BoardPicture(const BoardPicture&) = delete;
    BoardPicture& operator=(const BoardPicture&) = delete;

    // Lays out every card and waits (running the event loop) until their pictures and previews
    // are loaded, at most timeoutMs; false when some were still loading then.
    bool settle(int timeoutMs = 10000);

    // The cards' boxes as laid out, with the margin; none when there is no card to draw.
    std::optional<QRectF> area(const QStringList& nodeIds = {}) const;

    // Writes the picture to path, under a temporary name until it is complete. progress hears
    // of each band drawn; a stop ends it between bands.
    std::expected<PictureExport, QString> write(const QString& path, const PictureOptions& options,
                                                const PictureProgress& progress = {},
                                                std::stop_token stop = {});

    CanvasView& canvas() const { return *m_canvas; }

private:
    void showOnly(const QStringList& nodeIds);
    void paint(QPainter& painter, const QRectF& target, const QRectF& source,
               const PictureOptions& options) const;

    BoardStore m_store;
    NoticeStore m_notices;
    theme::CanvasTheme m_theme;
    CardViewRegistry m_registry;
    std::unique_ptr<PictureLibrary> m_pictures;
    std::unique_ptr<FileLibrary> m_files;
    std::unique_ptr<DrawingMode> m_drawing;
    std::unique_ptr<CanvasView> m_canvas;
};

inline const QString pictureExportCancelled = QStringLiteral("Export cancelled");

// "png", "pdf", "svg" as a format; none for anything else.
std::optional<PictureFormat> pictureFormatFromName(const QString& name);
QString pictureFormatExtension(PictureFormat format);

} // namespace pinora
