/*
 * Checks the streaming PNG writer: a picture is cut into row bands, each band goes to writeRows,
 * finish closes the stream, and the bytes are read back. One test decodes the result with Qt for
 * many widths, band splits and band formats. Another hands the file to a separate Python reader
 * that checks chunk CRCs, the zlib stream and PNG's five row filters. The last checks that bands
 * that do not fit, missing rows and a failing device are reported as false.
 */
#include "common/test_util.h"
#include "io/export/png_stream.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Flat areas, as a board has, crossed by noise and gradients, so the filter sees both runs and
// every byte value.
QImage testPicture(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Seeding makes each picture repeatable, so a failing case draws the same pixels again.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        // Pixels are written straight into the scan line, which in Format_RGB32 holds one QRgb per
        // pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each pixel is one of three kinds. Where (y / 3 + x / 5) % 4 is 0 it is random, with
        // alpha forced to 0xff so premultiplied and ARGB bands stay exact; at x = 0, y = 0 this
        // gives 0, so the corner is random. Otherwise every seventh row is a gradient whose
        // channels wrap past 255 through qRgb's masking, and the rest is one flat colour.
        for (int x = 0; x < width; ++x)
            line[x] = (y / 3 + x / 5) % 4 == 0 ? random.generate() | 0xff000000u
                      : y % 7 == 0             ? qRgb(x * 7, y * 3, x ^ y)
                                               : qRgb(240, 236, 228);
    }
    return image;
}

// The picture written in bands of the given heights (the last takes the rest).
QByteArray pngOf(const QImage& picture, const QList<int>& bandHeights, QImage::Format bandFormat)
{
    // The PNG is built in memory, and the buffer is opened for writing before PngStream is given
    // it, so every write lands in buffer.data().
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PngStream png(buffer, picture.width(), picture.height());
    int top = 0;
    // i counts bands and top is the first row not yet written; the loop ends once every row is
    // sent. For bands {1, 1, 3} on a height of 9 the bands are 1, 1, 3 and then the remaining 4.
    // An empty list sends the whole picture at once.
    for (int i = 0; top < picture.height(); ++i) {
        // std::min trims a listed band that would run past the bottom, so no band is taller than
        // the rows left.
        const int rows = i < bandHeights.size() ? std::min(bandHeights[i], picture.height() - top)
                                                : picture.height() - top;
        // Each band is a fresh copy converted to the case's format, so the writer has to take
        // formats other than RGB32. EXPECT is used rather than ASSERT because gtest's ASSERT
        // cannot return from a function that returns a value.
        EXPECT_TRUE(png.writeRows(picture.copy(0, top, picture.width(), rows).convertToFormat(bandFormat)));
        top += rows;
    }
    // A false here also fails the calling test.
    EXPECT_TRUE(png.finish());
    return buffer.data();
}

} // namespace

TEST(PngStream, WritesEveryPixelOfPicturesOfAnyWidthInAnyBands)
{
    struct Case {
        int width, height;
        QList<int> bands;
        QImage::Format format;
    };
    // Widths around the four-pixel steps of the row filter; bands of one row, uneven ones, and
    // bands in formats that are converted first.
    const Case cases[] = {
        {1, 9, {1, 1, 3}, QImage::Format_RGB32},
        {5, 4, {}, QImage::Format_RGB32},
        {6, 7, {2, 2}, QImage::Format_ARGB32_Premultiplied},
        {7, 5, {1}, QImage::Format_RGB32},
        {9, 8, {3, 3}, QImage::Format_RGB888},
        {33, 31, {10, 1, 7}, QImage::Format_ARGB32},
        {1001, 300, {150}, QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        // The width doubles as the seed, so each case draws a different picture.
        const QImage picture = testPicture(c.width, c.height, quint32(c.width));
        // Qt's own PNG decoder is the reader here; a null image means the bytes were not a
        // readable PNG.
        const QImage read = QImage::fromData(pngOf(picture, c.bands, c.format), "PNG");
        ASSERT_FALSE(read.isNull()) << c.width;
        // The decoded image is brought back to RGB32 first, since the decoder's format need not
        // match the source.
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture) << c.width << "x" << c.height;
    }
}

TEST(PngStream, IsReadByPythonsZlib)
{
    // The test is skipped where python3 cannot be run.
    REQUIRE_TOOL("python3");
    // An independent reader: every chunk's CRC, the zlib stream's checksum, and the rows
    // unfiltered by each of PNG's five filters, hashed.
    const char* script = R"(
import hashlib, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    size, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + size]
    assert struct.unpack('>I', data[pos + 8 + size:pos + 12 + size])[0] == zlib.crc32(kind + body), kind
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        assert (depth, colour) == (8, 2)
    elif kind == b'IDAT':
        idat += body
    pos += 12 + size
assert kind == b'IEND' and pos == len(data)
raw = zlib.decompress(idat)
stride = width * 3
assert len(raw) == height * (stride + 1)
out, above = bytearray(), bytearray(stride)
for y in range(height):
    kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = row[i - 3] if i >= 3 else 0
        b, c = above[i], above[i - 3] if i >= 3 else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        row[i] = (row[i] + [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else b if pb <= pc else c][kind]) & 255
    out += row
    above = row
print(hashlib.sha256(out).hexdigest())
)";
    // At 70 pixels a row is 210 bytes in RGB888, which Qt pads to 212 in its scan lines. Bands of
    // 13, 13 and the remaining 14 rows put band joins inside the file.
    const QImage picture = testPicture(70, 40, 7);
    QTemporaryDir tmp;
    // The script reads from disk, so the PNG is written into a temporary directory that is removed
    // along with tmp.
    test::writeFile(tmp.filePath("p.png"), pngOf(picture, {13, 13}, QImage::Format_RGB32));
    const test::ToolRun run = test::runTool(
        QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), tmp.filePath("p.png")});
    // A failed assert in the script makes python exit non-zero, and its traceback is printed from
    // run.err.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The expected hash covers only width * 3 bytes of each row, skipping the scan-line padding.
    // That matches the unfiltered rows the script hashes.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QCryptographicHash expected(QCryptographicHash::Sha256);
    for (int y = 0; y < rgb.height(); ++y)
        expected.addData(
            QByteArrayView(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3));
    // The script prints the digest followed by a newline, hence trimmed().
    EXPECT_EQ(run.out.trimmed(), expected.result().toHex());
}

TEST(PngStream, RefusesBandsThatDoNotFitAndReportsFailedWrites)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A 10 by 4 stream: bands must be 10 wide and together no taller than 4 rows.
    PngStream png(buffer, 10, 4);
    // An 11-wide band and a 5-row band are both refused. The 3-row band after them must still be
    // accepted.
    EXPECT_FALSE(png.writeRows(QImage(11, 2, QImage::Format_RGB32)));
    EXPECT_FALSE(png.writeRows(QImage(10, 5, QImage::Format_RGB32)));
    ASSERT_TRUE(png.writeRows(testPicture(10, 3, 1)));
    // Only 3 of the 4 rows arrived, so finish must fail.
    EXPECT_FALSE(png.finish()) << "a row is missing";

    // A disk that is full: the error comes back, from the rows or at the end at the latest.
    QFile full(QStringLiteral("/dev/full"));
    // /dev/full opens but fails every write with a full-disk error. Unbuffered keeps QFile from
    // holding the bytes back, so the failure reaches PngStream's own writes.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full";
    PngStream onFull(full, 500, 500);
    const bool rowsWritten = bool(onFull.writeRows(testPicture(500, 500, 2)));
    // The && short-circuits: if writeRows already failed, finish is not called. The test passes as
    // long as one of the two reports the error.
    EXPECT_FALSE(rowsWritten && onFull.finish());
}
