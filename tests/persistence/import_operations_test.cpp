/*
 * Tests the image and file import operations against a real asset store kept in a temporary data
 * folder. Each test builds its input in memory, stores it through storeImageSync,
 * importImageFileSync, importImageFile or storeFileAssetSync, and then uses readBack to fetch the
 * blob by asset id. QImageReader then reports the format and size that were actually stored, which
 * may differ from the declared type. decompressionBomb supplies a tiny PNG whose header alone
 * claims an enormous picture, so refusals can be checked.
 */
#include "common/test_util.h"
#include "host/local_host_services.h"
#include "persistence/import_operations.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace pinora;

namespace {

// Members start in declaration order, so tmp must exist before host maps AppData into it, and host
// must exist before assets uses it.
struct Fixture {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    AssetStore assets{host};
    Fixture() { QDir().mkpath(tmp.filePath("data/assets")); }
};

QByteArray encoded(int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return out;
}

// The format and size are detected from the stored bytes, and mime is what the store recorded.
// Keeping both lets a test catch a blob whose label and content disagree.
struct Stored {
    QByteArray format;
    QSize size;
    QString mime;
    QByteArray bytes;
};

Stored readBack(AssetStore& assets, const QString& id)
{
    auto blob = assets.getSync(id);
    if (!blob)
        return {};
    QBuffer b(&blob->bytes);
    QImageReader reader(&b);
    return {reader.format(), reader.size(), blob->mime, blob->bytes};
}

// A PNG that claims a 30000 x 30000 RGBA picture (3.6 GB decoded) in a few bytes.
QByteArray decompressionBomb()
{
    // Builds one PNG chunk: the body length as big-endian 32 bits, the type, the body, and then a
    // CRC-32 over type plus body. A decoder can reject a chunk with a bad CRC before it ever
    // reaches the dimensions.
    auto chunk = [](const char* type, const QByteArray& body) {
        QByteArray c;
        const quint32 len = body.size();
        c.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
        QByteArray typed = QByteArray(type) + body;
        c += typed;
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), typed.size());
        c.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
        return c;
    };
    QByteArray ihdr;
    for (quint32 v : {30000u, 30000u})
        ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    // Bit depth 8 and colour type 6 (RGBA), followed by compression, filter and interlace methods
    // 0. At 30000 x 30000 pixels and 4 bytes each, that is 3.6e9 decoded bytes.
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // qCompress puts a 4-byte length before the zlib stream, and mid(4) strips it so IDAT holds a
    // plain zlib stream. The 64 KiB of zeros shrinks to a few bytes and falls far short of the
    // claimed picture.
    QByteArray idat = qCompress(QByteArray(1 << 16, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

} // namespace

// The cases show that only the last dot splits stem from extension, and a name that starts with
// its only dot is all extension. The card sizes are divided by ratio, so 301x201 at ratio 2 gives
// 151x101. They are capped at width 480 while keeping aspect, so 600x450 gives 480x360. Small
// pictures get floors: 40x40 gives 48x48, 300x10 gives height 24, and 0x0 gives 48x30.
TEST(ImportOperations, SplitFileNameAndCardSizes)
{
    const struct {
        const char* name;
        const char* stem;
        const char* ext;
    } names[] = {
        {"photo.final.jpg", "photo.final", ".jpg"}, {"README", "README", ""}, {".bashrc", "", ".bashrc"}};
    for (const auto& c : names) {
        EXPECT_EQ(splitFileName(c.name).stem, c.stem);
        EXPECT_EQ(splitFileName(c.name).extension, c.ext);
    }

    const struct {
        double w, h, ratio;
        QSizeF card;
    } sizes[] = {{2000, 1000, 2, {480, 240}}, {40, 40, 1, {48, 48}},     {0, 0, 1, {48, 30}},
                 {300, 10, 1, {300, 24}},     {600, 450, 1, {480, 360}}, {301, 201, 2, {151, 101}}};
    for (const auto& c : sizes)
        EXPECT_EQ(newImageCardSize(c.w, c.h, 480, c.ratio), c.card) << c.w << "x" << c.h << "@" << c.ratio;
}

// The declared type is not trusted. A PNG declared as GIF is re-encoded as JPEG, a GIF declared as
// SVG is kept as a GIF, and GIFs are never rescaled. A picture that already fits keeps its bytes.
TEST(ImportOperations, LargePicturesAreScaledKeepingTheirKindAndGifsAreNot)
{
    Fixture f;
    const struct {
        const char* label;
        QByteArray bytes;
        const char* type;
        QByteArray storedFormat;
        const char* storedMime;
        QSize storedSize;
        bool sameBytes;
    } cases[] = {
        {"png", encoded(6000, 3000, "png"), "image/png", "png", "image/png", {4096, 2048}, false},
        {"jpeg", encoded(6000, 3000, "jpeg"), "image/jpeg", "jpeg", "image/jpeg", {4096, 2048}, false},
        {"gif",
         test::readFile(PINORA_TEST_DATA "/wide-6000x3000.gif"),
         "image/gif",
         "gif",
         "image/gif",
         {6000, 3000},
         true},
        {"icon", encoded(300, 100, "png"), "image/x-icon", "png", "image/png", {64, 21}, false},
        {"png said to be a gif",
         encoded(6000, 3000, "png"),
         "image/gif",
         "jpeg",
         "image/jpeg",
         {4096, 2048},
         false},
        {"gif said to be a drawing",
         test::readFile(PINORA_TEST_DATA "/wide-6000x3000.gif"),
         "image/svg+xml",
         "gif",
         "image/gif",
         {6000, 3000},
         true},
        {"small", encoded(640, 480, "jpeg"), "image/jpeg", "jpeg", "image/jpeg", {640, 480}, true},
    };
    for (const auto& c : cases) {
        // Only the icon uses a limit of 64, so 300x100 becomes 64x21 (100 * 64 / 300 is about
        // 21.3). The other cases use 4096, so 6000x3000 becomes 4096x2048.
        const int largest = QByteArray(c.label) == "icon" ? 64 : 4096;
        auto result = storeImageSync(f.assets, c.bytes, c.type, largest);
        ASSERT_TRUE(result) << c.label << ": " << result.error().toStdString();
        EXPECT_EQ(QSize(result->naturalWidth, result->naturalHeight), c.storedSize) << c.label;
        const Stored s = readBack(f.assets, result->assetId);
        EXPECT_EQ(s.format, c.storedFormat) << c.label;
        EXPECT_EQ(s.mime, c.storedMime) << c.label;
        EXPECT_EQ(s.size, c.storedSize) << c.label;
        // Equal bytes mean the input was stored as given; a rescale or re-encode makes them
        // differ.
        EXPECT_EQ(s.bytes == c.bytes, c.sameBytes) << c.label;
    }
}

// A small SVG keeps its own bytes and its declared 200x100. An 8000x4000 one is rendered to PNG
// with its longest side at 4096, keeping the 2:1 shape.
TEST(ImportOperations, DrawingsAreRasterisedOnlyWhenTooLarge)
{
    Fixture f;
    const QByteArray small =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="red"/></svg>)";
    const QByteArray huge =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8000" height="4000"><rect width="8000" height="4000" fill="red"/></svg>)";
    auto kept = storeImageSync(f.assets, small, "image/svg+xml");
    ASSERT_TRUE(kept);
    EXPECT_EQ(readBack(f.assets, kept->assetId).bytes, small);
    EXPECT_EQ(QSize(kept->naturalWidth, kept->naturalHeight), QSize(200, 100));

    auto raster = storeImageSync(f.assets, huge, "image/svg+xml");
    ASSERT_TRUE(raster);
    const Stored s = readBack(f.assets, raster->assetId);
    EXPECT_EQ(s.mime, "image/png");
    EXPECT_EQ(s.size, QSize(4096, 2048));
}

// Garbage, the header-only huge PNG and empty bytes must all fail with the same decode error.
// Non-image files are refused by naming their type, or their file name when no type is given.
TEST(ImportOperations, RefusalsAndFileAssets)
{
    Fixture f;
    const struct {
        QByteArray bytes;
        const char* type;
    } undecodable[] = {
        {"definitely not a picture", "image/png"}, {decompressionBomb(), "image/png"}, {{}, "image/jpeg"}};
    for (const auto& c : undecodable) {
        auto r = storeImageSync(f.assets, c.bytes, c.type);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Could not decode image");
    }
    EXPECT_EQ(importImageFileSync(f.assets, {"notes.txt", "text/plain", "hi"}).error(),
              "Not an image: text/plain");
    EXPECT_EQ(importImageFileSync(f.assets, {"mystery", "", "hi"}).error(), "Not an image: mystery");
    auto picture = importImageFile(f.assets, {"p.png", "image/png", encoded(10, 10, "png")});
    picture.waitForFinished();
    EXPECT_TRUE(picture.result());

    // With no type given, the mime comes from the extension regardless of case, or falls back to
    // application/octet-stream. A given type wins over the extension, and an empty name is shown
    // as Untitled.
    const struct {
        const char* name;
        const char* type;
        const char* mime;
        const char* shownName;
    } files[] = {{"report", "", "application/octet-stream", "report"},
                 {"NOTES.MD", "", "text/markdown", "NOTES.MD"},
                 {"data.bin", "application/json", "application/json", "data.bin"},
                 {"", "", "application/octet-stream", "Untitled"}};
    for (const auto& c : files) {
        auto stored = storeFileAssetSync(f.assets, {c.name, c.type, "12345"});
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->mime, c.mime);
        EXPECT_EQ(stored->name, c.shownName);
        EXPECT_EQ(stored->size, 5);
        EXPECT_EQ(f.assets.getSync(stored->assetId)->bytes, "12345");
    }
}
