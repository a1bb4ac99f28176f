#pragma once

#include <QString>

#include <QImage>

#include <expected>
#include <memory>

class QIODevice;

namespace pinora {

// Writes an opaque RGB PNG of any size band by band, so a picture far larger than memory
// would hold as one bitmap streams out in pieces: rows go through zlib as they come.
class PngStream {
public:
    // width x height pixels into `out`, which must stay open until finish().
    PngStream(QIODevice& out, int width, int height);
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // The next rows, top to bottom: a band of the picture's width (any format; alpha ignored).
    std::expected<void, QString> writeRows(const QImage& band);
    // Ends the picture; an error when fewer rows came than its height or a write failed.
    std::expected<void, QString> finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace pinora
