#include "cards/file/file_actions.h"
#include "cards/file/file_details.h"
#include "cards/file/file_layout.h"
#include "cards/file/text_preview.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

TEST(FileDetails, TypeBadgePreviewAndKindFollowNameAndType)
{
    const struct {
        const char* name;
        const char* mime;
        const char* type;  // in use
        const char* badge; // "" for none
        FilePreview preview;
        FileKind kind;
        Icon icon;
    } cases[] = {
        {"report.final.PDF", "", "application/pdf", "PDF", FilePreview::pdf, FileKind::pdf, Icon::FileText},
        {"archive.tar.gz", "", "application/octet-stream", "GZ", FilePreview::none, FileKind::archive,
         Icon::FileArchive},
        {"notes", "", "application/octet-stream", "", FilePreview::none, FileKind::other, Icon::File},
        {"data.json", "", "application/json", "JSON", FilePreview::text, FileKind::code, Icon::FileCode},
        {"table.csv", "", "text/csv", "CSV", FilePreview::text, FileKind::sheet, Icon::FileSheet},
        {"deck.pptx", "", "application/vnd.openxmlformats-officedocument.presentationml.presentation", "PPTX",
         FilePreview::none, FileKind::slides, Icon::File},
        {"book.xlsx", "", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "XLSX",
         FilePreview::none, FileKind::sheet, Icon::FileSheet},
        {"letter.docx", "", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "DOCX",
         FilePreview::none, FileKind::text, Icon::FileText},
        {"song.mp3", "", "audio/mpeg", "MP3", FilePreview::none, FileKind::audio, Icon::FileAudio},
        {"clip.mov", "", "video/quicktime", "MOV", FilePreview::none, FileKind::video, Icon::FileVideo},
        {"README.md", "", "text/markdown", "MD", FilePreview::text, FileKind::text, Icon::FileText},
        {"main.cpp", "text/x-c++src", "text/x-c++src", "CPP", FilePreview::text, FileKind::code,
         Icon::FileCode},
        {"run.sh", "application/x-sh", "application/x-sh", "SH", FilePreview::text, FileKind::code,
         Icon::FileCode},
        // The card's own type wins over its name; parameters and case do not matter.
        {"page.txt", "Text/HTML; charset=utf-8", "Text/HTML; charset=utf-8", "TXT", FilePreview::text,
         FileKind::text, Icon::FileText},
        {"scan.bin", "application/pdf", "application/pdf", "BIN", FilePreview::pdf, FileKind::pdf,
         Icon::FileText},
        {"backup.7z", "application/x-7z-compressed", "application/x-7z-compressed", "7Z", FilePreview::none,
         FileKind::archive, Icon::FileArchive},
        // Badges: 1 to 8 letters or digits after the last dot.
        {"photo.verylongext", "", "application/octet-stream", "", FilePreview::none, FileKind::other,
         Icon::File},
        {"trailing.", "", "application/octet-stream", "", FilePreview::none, FileKind::other, Icon::File},
        {"odd.a-b", "", "application/octet-stream", "", FilePreview::none, FileKind::other, Icon::File},
        {".bashrc", "", "application/octet-stream", "BASHRC", FilePreview::none, FileKind::other, Icon::File},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileData d;
        d.name = QString::fromUtf8(c.name);
        d.mime = QString::fromUtf8(c.mime);
        const QString type = fileContentType(d);
        EXPECT_EQ(type, QString::fromUtf8(c.type));
        EXPECT_EQ(fileExtensionBadge(d.name).value_or(QString()), QString::fromUtf8(c.badge));
        EXPECT_EQ(filePreviewKind(type), c.preview);
        EXPECT_EQ(fileKind(type, d.name), c.kind);
        EXPECT_EQ(fileKindIcon(fileKind(type, d.name)), c.icon);
    }
}

TEST(FileDetails, SizesReadInBinaryUnits)
{
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10188, "9.9 KB"},  // 9.949 KB
        {10189, "10.0 KB"}, // 9.950 KB rounds up on the decimal
        {10240, "10 KB"},
        {10752, "11 KB"}, // 10.5 rounds half up
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1024.0 * 1024 * 512, "512 MB"},
        {5.0 * 1024 * 1024 * 1024, "5.0 GB"},
        {3.0 * 1024 * 1024 * 1024 * 1024, "3072.0 GB"},
        {-5, "0 B"}, // a damaged document
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFileSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(FileDetails, SaveDialogOffersOneFilterForTheExtension)
{
    const struct {
        const char* name;
        const char* filter; // "" for no filter
    } cases[] = {
        {"photo.jpeg", "JPEG"}, {"README", ""}, {"archive.tar.gz", "GZ"},
        {"Deck.PpTx", "PPTX"},  {"notes.", ""}, {"odd.a-b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SaveRequest> asked;
        FileHost host;
        host.chooseSavePath = [&](const SaveRequest& r) -> std::optional<QString> {
            asked = r;
            return std::nullopt;
        };
        host.writeFile = [](const QString&, const QByteArray&) -> std::expected<void, QString> {
            ADD_FAILURE() << "a cancelled dialog writes nothing";
            return {};
        };
        EXPECT_FALSE(saveBytesAs("bytes", QString::fromUtf8(c.name), host));
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->defaultPath, QString::fromUtf8(c.name));
        EXPECT_EQ(asked->filterName, QString::fromUtf8(c.filter));
        const QString ext = QString::fromUtf8(c.name).section(QLatin1Char('.'), -1);
        EXPECT_EQ(asked->extensions, *c.filter ? QStringList{ext} : QStringList{});
    }
}

TEST(FileDetails, TextPreviewsDecodeWhatTheyCanAndMarkTheRest)
{
    const QString bad(QChar::ReplacementCharacter);
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain words\nsecond line", "plain words\nsecond line"},
        {"windows\r\nlines\rold mac", "windows\nlines\nold mac"},
        {"caf\xc3\xa9 \xe2\x82\xac", QString::fromUtf8("café €")},
        {"latin1 caf\xe9!", "latin1 caf" + bad + "!"},
        {QByteArray("nul\0byte\x01\x7f", 10), "nul" + bad + "byte" + bad + bad},
        {"tab\tkept", "tab\tkept"},
        {"\xef\xbb\xbf"
         "bom",
         "bom"},
        // A character cut off by the 4096-byte limit is left out, not replaced.
        {"ends in \xe2\x82", "ends in "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeTextPreview(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(FileDetails, BandIsSixTenthsOfTheWidthAndThePageOverhangsIt)
{
    const struct {
        double width;
        double band;
    } cases[] = {{320, 192}, {200, 120}, {201, 121}, {333, 200}, {512.5, 308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const FileCardLayout with = fileCardLayout(c.width, true);
        EXPECT_EQ(previewBandHeight(c.width), c.band);
        EXPECT_EQ(with.band, QRectF(0, 0, c.width, c.band));
        EXPECT_EQ(with.page, QRectF(-4, -2, c.width + 24, c.band + 8));
        EXPECT_EQ(with.size, QSizeF(c.width, c.band + 76));
        EXPECT_EQ(with.iconBox, QRectF(16, c.band + 14, 40, 48));
        EXPECT_EQ(with.text, QRectF(70, c.band + 14, c.width - 86, 48));
        const FileCardLayout without = fileCardLayout(c.width, false);
        EXPECT_TRUE(without.band.isEmpty());
        EXPECT_EQ(without.size, QSizeF(c.width, 76));
    }
}

} // namespace
