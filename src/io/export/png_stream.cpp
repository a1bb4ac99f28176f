#include "io/export/png_stream.h"

#include <cstring>

#include <QIODevice>
#include <QtEndian>

#include <vector>
#include <zlib.h>

namespace pinora {

struct PngStream::State {
    State(QIODevice& device, int w, int h) : out(device), width(w), height(h) {}

    QIODevice& out;
    int width;
    int height;
    int rowsWritten = 0;
    bool failed = false;
    bool headerWritten = false;
    z_stream zs{};
    std::vector<unsigned char> row;
    std::vector<unsigned char> previous;
    std::vector<unsigned char> filtered;
    std::vector<unsigned char> compressed = std::vector<unsigned char>(1 << 16);

    bool chunk(const char type[4], const unsigned char* data, size_t size)
    {
        unsigned char head[8];
        qToBigEndian<quint32>(quint32(size), head);
        std::memcpy(head + 4, type, 4);
        quint32 crc = ::crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (size)
            crc = ::crc32(crc, data, uInt(size));
        unsigned char tail[4];
        qToBigEndian<quint32>(crc, tail);
        return out.write(reinterpret_cast<const char*>(head), 8) == 8 &&
               (size == 0 || out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size)) &&
               out.write(reinterpret_cast<const char*>(tail), 4) == 4;
    }

    // Feeds bytes to zlib, writing an IDAT chunk whenever its buffer fills.
    bool deflateBytes(const unsigned char* data, size_t size, int flush)
    {
        zs.next_in = const_cast<Bytef*>(data);
        zs.avail_in = uInt(size);
        do {
            zs.next_out = compressed.data();
            zs.avail_out = uInt(compressed.size());
            const int status = ::deflate(&zs, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            const size_t produced = compressed.size() - zs.avail_out;
            if (produced && !chunk("IDAT", compressed.data(), produced))
                return false;
        } while (zs.avail_out == 0 || (flush == Z_FINISH && zs.avail_in > 0));
        return true;
    }
};

PngStream::PngStream(QIODevice& out, int width, int height) : m(std::make_unique<State>(out, width, height))
{
    // Pictures of a board are mostly flat color: after the Up filter runs of zeros pack well at
    // the fastest setting.
    m->failed = ::deflateInit2(&m->zs, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK;
    m->row.resize(size_t(width) * 3);
    m->previous.assign(size_t(width) * 3, 0);
    m->filtered.resize(size_t(width) * 3 + 1);
}

PngStream::~PngStream()
{
    ::deflateEnd(&m->zs);
}

std::expected<void, QString> PngStream::writeRows(const QImage& band)
{
    if (m->failed)
        return std::unexpected(QStringLiteral("the picture could not be written"));
    if (band.width() != m->width || m->rowsWritten + band.height() > m->height)
        return std::unexpected(QStringLiteral("a band does not fit the picture"));
    if (!m->headerWritten) {
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        unsigned char header[13];
        qToBigEndian<quint32>(quint32(m->width), header);
        qToBigEndian<quint32>(quint32(m->height), header + 4);
        header[8] = 8;  // bits per sample
        header[9] = 2;  // RGB
        header[10] = 0; // deflate
        header[11] = 0; // adaptive filtering
        header[12] = 0; // no interlace
        if (m->out.write(reinterpret_cast<const char*>(signature), 8) != 8 || !m->chunk("IHDR", header, 13)) {
            m->failed = true;
            return std::unexpected(m->out.errorString());
        }
        m->headerWritten = true;
    }
    const QImage rgb = band.format() == QImage::Format_RGB32 || band.format() == QImage::Format_ARGB32 ||
                               band.format() == QImage::Format_ARGB32_Premultiplied
                           ? band
                           : band.convertToFormat(QImage::Format_RGB32);
    const int width = m->width;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* __restrict line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        unsigned char* __restrict row = m->row.data();
        const unsigned char* __restrict previous = m->previous.data();
        unsigned char* __restrict filtered = m->filtered.data();
        // The "Up" filter: flat areas and repeated rows become runs of zeros.
        filtered[0] = 2;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const unsigned char r = uchar(qRed(pixel)), g = uchar(qGreen(pixel)), b = uchar(qBlue(pixel));
            const size_t i = size_t(x) * 3;
            row[i] = r;
            row[i + 1] = g;
            row[i + 2] = b;
            filtered[i + 1] = uchar(r - previous[i]);
            filtered[i + 2] = uchar(g - previous[i + 1]);
            filtered[i + 3] = uchar(b - previous[i + 2]);
        }
        std::swap(m->row, m->previous);
        if (!m->deflateBytes(m->filtered.data(), m->filtered.size(), Z_NO_FLUSH)) {
            m->failed = true;
            return std::unexpected(m->out.errorString());
        }
    }
    m->rowsWritten += rgb.height();
    return {};
}

std::expected<void, QString> PngStream::finish()
{
    if (m->failed)
        return std::unexpected(QStringLiteral("the picture could not be written"));
    if (m->rowsWritten != m->height)
        return std::unexpected(QStringLiteral("the picture is missing rows"));
    if (!m->deflateBytes(nullptr, 0, Z_FINISH) || !m->chunk("IEND", nullptr, 0)) {
        m->failed = true;
        return std::unexpected(m->out.errorString());
    }
    return {};
}

} // namespace pinora
