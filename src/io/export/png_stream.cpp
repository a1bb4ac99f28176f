#include "io/export/png_stream.h"

#include <cstring>

#include <QIODevice>
#include <QtEndian>

#include <isa-l/igzip_lib.h>
#include <vector>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define PINORA_PNG_SSSE3 1
#endif

namespace pinora {

namespace {

// PNG's "Up" filter over one row of opaque pixels: the filter type, then R, G, B of each pixel
// minus the pixel above. Subtracting bytes commutes with picking them, so the pixels are
// subtracted whole and packed after.
void upFilterTail(const QRgb* line, const QRgb* above, int from, int width, unsigned char* out)
{
    for (int x = from; x < width; ++x) {
        const QRgb p = line[x], q = above[x];
        out[3 * x] = uchar(qRed(p) - qRed(q));
        out[3 * x + 1] = uchar(qGreen(p) - qGreen(q));
        out[3 * x + 2] = uchar(qBlue(p) - qBlue(q));
    }
}

#ifdef PINORA_PNG_SSSE3
__attribute__((target("ssse3"))) void upFilterSsse3(const QRgb* line, const QRgb* above, int width,
                                                    unsigned char* out)
{
    // Four pixels B, G, R, A in memory become twelve bytes R, G, B; each store writes four bytes
    // past them that the next one overwrites, so the loop stops while those still lie in the row.
    const __m128i toRgb = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x),
                         _mm_shuffle_epi8(_mm_sub_epi8(p, q), toRgb));
    }
    upFilterTail(line, above, x, width, out);
}
#endif

void upFilter(const QRgb* line, const QRgb* above, int width, unsigned char* out)
{
    out[0] = 2;
#ifdef PINORA_PNG_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return upFilterSsse3(line, above, width, out + 1);
#endif
    upFilterTail(line, above, 0, width, out + 1);
}

// Rows are filtered into batches of about this many bytes before they are compressed.
constexpr size_t kBatchBytes = size_t(1) << 20;

} // namespace

struct PngStream::State {
    State(QIODevice& device, int w, int h)
        : out(device), width(w), height(h), rowBytes(size_t(w) * 3 + 1),
          batchRows(std::max<size_t>(1, kBatchBytes / rowBytes)), above(size_t(w), 0),
          filtered(batchRows * rowBytes)
    {
    }

    QIODevice& out;
    int width;
    int height;
    size_t rowBytes;
    size_t batchRows;
    int rowsWritten = 0;
    bool failed = false;
    bool headerWritten = false;
    isal_zstream zs{};
    std::vector<unsigned char> levelBuffer = std::vector<unsigned char>(ISAL_DEF_LVL1_DEFAULT);
    // The row above the next band's first; the first row of the picture is filtered against zeros.
    std::vector<QRgb> above;
    std::vector<unsigned char> filtered;
    std::vector<unsigned char> compressed = std::vector<unsigned char>(size_t(1) << 18);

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

    // Compresses bytes, writing an IDAT chunk whenever the output buffer fills; `last` ends the
    // zlib stream.
    bool deflateBytes(const unsigned char* data, size_t size, bool last)
    {
        zs.next_in = const_cast<unsigned char*>(data);
        zs.avail_in = uint32_t(size);
        zs.end_of_stream = last ? 1 : 0;
        zs.flush = NO_FLUSH;
        do {
            zs.next_out = compressed.data();
            zs.avail_out = uint32_t(compressed.size());
            if (isal_deflate(&zs) != COMP_OK)
                return false;
            const size_t produced = compressed.size() - zs.avail_out;
            if (produced && !chunk("IDAT", compressed.data(), produced))
                return false;
        } while (zs.avail_in > 0 || zs.avail_out == 0 || (last && zs.internal_state.state != ZSTATE_END));
        return true;
    }
};

PngStream::PngStream(QIODevice& out, int width, int height) : m(std::make_unique<State>(out, width, height))
{
    // Pictures of a board are mostly flat colour, which the Up filter turns into runs of zeros;
    // ISA-L's fastest level packs those about ten times faster than zlib's and smaller.
    isal_deflate_init(&m->zs);
    m->zs.level = 1;
    m->zs.level_buf = m->levelBuffer.data();
    m->zs.level_buf_size = uint32_t(m->levelBuffer.size());
    m->zs.gzip_flag = IGZIP_ZLIB;
}

PngStream::~PngStream() = default;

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
    const auto line = [&](int y) { return reinterpret_cast<const QRgb*>(rgb.constScanLine(y)); };
    for (int top = 0; top < rgb.height(); top += int(m->batchRows)) {
        const int rows = std::min(int(m->batchRows), rgb.height() - top);
        for (int i = 0; i < rows; ++i) {
            const int y = top + i;
            upFilter(line(y), y ? line(y - 1) : m->above.data(), m->width,
                     m->filtered.data() + i * m->rowBytes);
        }
        if (!m->deflateBytes(m->filtered.data(), size_t(rows) * m->rowBytes, false)) {
            m->failed = true;
            return std::unexpected(m->out.errorString());
        }
    }
    if (rgb.height())
        std::memcpy(m->above.data(), line(rgb.height() - 1), m->above.size() * sizeof(QRgb));
    m->rowsWritten += rgb.height();
    return {};
}

std::expected<void, QString> PngStream::finish()
{
    if (m->failed)
        return std::unexpected(QStringLiteral("the picture could not be written"));
    if (m->rowsWritten != m->height)
        return std::unexpected(QStringLiteral("the picture is missing rows"));
    if (!m->deflateBytes(nullptr, 0, true) || !m->chunk("IEND", nullptr, 0)) {
        m->failed = true;
        return std::unexpected(m->out.errorString());
    }
    return {};
}

} // namespace pinora
