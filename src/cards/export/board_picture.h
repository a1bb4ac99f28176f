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

class QSaveFile;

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

class BoardPicture;

// A picture being written, a step at a time, so the UI thread can keep its event loop between
// steps: a PNG is drawn a band per step (compressed on another thread while the next is drawn),
// a PDF or SVG whole in one. The file appears under its name only after the last step; a
// writing dropped before that waits for its band in flight and leaves nothing behind.
class PictureWriting {
public:
    ~PictureWriting();
    PictureWriting(const PictureWriting&) = delete;
    PictureWriting& operator=(const PictureWriting&) = delete;

    // Draws the next part; true while more is left, false once the file is complete.
    std::expected<bool, QString> step();
    int done() const { return m_done; }
    int total() const { return m_result.bands; }
    const PictureExport& result() const { return m_result; }

private:
    friend class BoardPicture;
    struct Png;
    PictureWriting(BoardPicture& picture, const QString& path, const PictureOptions& options, QRectF source);
    std::expected<bool, QString> stepPng();
    std::expected<void, QString> drawVector();
    QString failure(const QString& error) const;

    BoardPicture& m_picture;
    QString m_path;
    PictureOptions m_options;
    QRectF m_source;
    PictureExport m_result;
    int m_done = 0;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<Png> m_png;
};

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
    // The same in parts, for a caller that keeps its own event loop: prepare() lays out and asks
    // for what the cards show; settled() says whether all of it has come in.
    void prepare();
    bool settled() const;

    // The cards' boxes as laid out, with the margin; none when there is no card to draw.
    std::optional<QRectF> area(const QStringList& nodeIds = {}) const;

    // Writes the picture to path, under a temporary name until it is complete. progress hears
    // of each band drawn; a stop ends it between bands.
    std::expected<PictureExport, QString> write(const QString& path, const PictureOptions& options,
                                                const PictureProgress& progress = {},
                                                std::stop_token stop = {});
    // Starts writing the picture to path, to be carried on by its steps. The board picture
    // outlives it.
    std::expected<std::unique_ptr<PictureWriting>, QString> startWriting(const QString& path,
                                                                         const PictureOptions& options);

    CanvasView& canvas() const { return *m_canvas; }

private:
    friend class PictureWriting;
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
