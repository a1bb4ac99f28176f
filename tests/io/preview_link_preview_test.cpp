/*
 * Tests link previews end to end. fetchLinkPreview reads a page through the fixture's proxy and
 * resolver and takes its title, description, site name, type, picture and icon. It stores the
 * pictures scaled down in an AssetStore under a temporary data folder. Other tests check four
 * things. Pictures that are too big, never end, are not images or are missing leave the preview
 * without them, with no files or log lines. A picture that cannot be decoded is logged. Refused
 * pages and local addresses give no preview, while lookup failures and timeouts give errors.
 */
#include "io/preview/link_preview_fetch.h"
#include "io/preview/preview_picture.h"
#include "io/preview_fixture.h"

#include "host/local_host_services.h"
#include "persistence/asset_store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace pinora;
using test::Answer;

namespace {

// A solid-colour picture of the given size, encoded in the given format, so only its size and
// format matter to the tests.
QByteArray picture(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An answer serving bytes as an image; the type can be overridden to try other content types.
Answer image(QByteArray bytes, QByteArray type = "image/png")
{
    Answer a;
    a.headers = {{"Content-Type", std::move(type)}};
    a.body = std::move(bytes);
    return a;
}

struct Fixture : test::PreviewFixture {
    QTemporaryDir tmp;
    // The app-data base directory points into the temporary folder, so stored assets land under
    // tmp and vanish with it.
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    AssetStore assets{host};

    // The assets folder is created up front, because storedCount lists its files.
    Fixture() { QDir().mkpath(tmp.filePath("data/assets")); }

    std::optional<LinkPreviewResult> preview(const QString& address)
    {
        const PreviewNetwork n = network();
        return test::awaitResult<LinkPreviewResult>(
            [&](auto done) { fetchLinkPreview(n, assets, address, done); });
    }
    // Reads only the size from the stored file's header. An empty QSize means there was no id or
    // no file for it.
    QSize storedSize(const std::optional<QString>& id)
    {
        if (!id)
            return {};
        const auto path = assets.pathSync(*id);
        return path ? QImageReader(*path).size() : QSize();
    }
    // Counts the files left in the assets folder, so the tests can see that nothing refused or
    // released stays on disk.
    int storedCount() { return int(QDir(tmp.filePath("data/assets")).entryList(QDir::Files).size()); }
};

} // namespace

TEST(LinkPreview, StoresThePictureAndIconScaledDown)
{
    Fixture f;
    f.server.route("news.example", "/story", Answer::page(R"(
        <meta property="og:title" content="A story">
        <meta property="og:description" content="What happened">
        <meta property="og:site_name" content="News">
        <meta property="og:type" content="video.movie">
        <meta property="og:image" content="http://img.example/wide.png">
        <link rel="icon" href="/icon.png" sizes="256x256">)"));
    f.server.route("img.example", "/wide.png", image(picture(3000, 1000)));
    f.server.route("news.example", "/icon.png", image(picture(256, 256)));

    const auto result = f.preview("http://news.example/story");
    // Three layers must hold: an answer came, it was not an error, and a preview was made.
    ASSERT_TRUE(result && *result && **result);
    const LinkPreview& p = ***result;
    EXPECT_EQ(p.title, "A story");
    EXPECT_EQ(p.description, "What happened");
    EXPECT_EQ(p.siteName, "News");
    // The og:type "video.movie" is kept only up to its dot.
    EXPECT_EQ(p.kind, "video");
    // The 3000 by 1000 picture is scaled to 1280 wide, and 1000 * 1280 / 3000 = 426.67 rounds to
    // 427 high. The 256-pixel icon is stored at 64.
    EXPECT_EQ(p.imageWidth, 1280);
    EXPECT_EQ(p.imageHeight, 427);
    EXPECT_EQ(f.storedSize(p.imageAssetId), QSize(1280, 427));
    EXPECT_EQ(f.storedSize(p.faviconAssetId), QSize(64, 64));
    // fetchedAt is an ISO time in UTC with milliseconds.
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)").match(p.fetchedAt).hasMatch());
    // Only the two picture requests are checked for the image Accept header; the page request is
    // not.
    for (const auto& r : f.server.requests()) {
        if (r.target.endsWith(".png")) {
            EXPECT_EQ(r.header("Accept"), "image/*,*/*;q=0.5");
        }
    }

    // Releasing the preview removes both stored files.
    releasePreviewAssets(f.assets, p);
    EXPECT_EQ(f.storedCount(), 0);
}

TEST(LinkPreview, RefusedPicturesLeaveThePreviewWithoutThem)
{
    Fixture f;
    // The log is captured to show that refusals write nothing.
    test::LogCapture log;
    // 16 MiB with no Content-Length: read to one byte past the cap, then refused.
    Answer huge = image({});
    huge.contentLength = false;
    huge.drip = QByteArray(256 * 1024, 'p');
    huge.dripMs = 1;
    // 64 drips of 256 KiB make the 16 MiB.
    huge.dripCount = 64;
    f.server.route("img.example", "/huge.png", huge);
    Answer endless = huge;
    endless.dripCount = -1;
    // The same answer, but the drips never end.
    f.server.route("img.example", "/endless.png", endless);
    Answer declared = image(QByteArray(100, 'p'));
    declared.contentLength = false;
    // The header declares one byte more than 15 MiB while only 100 bytes follow, so the refusal
    // must come from the header alone.
    declared.headers.emplace_back("Content-Length", "15728641");
    f.server.route("img.example", "/declared.png", declared);
    // An HTML page at a .png address. This page and the 404 below serve as icons.
    f.server.route("img.example", "/page.png", Answer::page("<title>not a picture</title>"));
    f.server.route("img.example", "/missing.png", Answer::withStatus(404, "Not Found"));
    f.server.route("news.example", "/huge", Answer::page(R"(<title>Huge</title>
        <meta property="og:image" content="http://img.example/huge.png">
        <link rel="icon" href="http://img.example/page.png">)"));
    f.server.route("news.example", "/declared", Answer::page(R"(<title>Declared</title>
        <meta property="og:image" content="http://img.example/declared.png">
        <link rel="icon" href="http://img.example/missing.png">)"));

    f.server.route("news.example", "/endless", Answer::page(R"(<title>Endless</title>
        <meta property="og:image" content="http://img.example/endless.png">)"));

    // Each page still gives a preview with a title. Only the picture and the icon are missing, and
    // the size is 0 by 0.
    for (const char* path : {"/huge", "/declared", "/endless"}) {
        const auto result = f.preview(QStringLiteral("http://news.example") + path);
        ASSERT_TRUE(result && *result && **result) << path;
        const LinkPreview& p = ***result;
        EXPECT_TRUE(p.title.has_value());
        EXPECT_EQ(p.imageAssetId, std::nullopt) << path;
        EXPECT_EQ(p.imageWidth, 0);
        EXPECT_EQ(p.imageHeight, 0);
        EXPECT_EQ(p.faviconAssetId, std::nullopt) << path;
    }
    // Reading stops at the cap: a picture that never ends is abandoned.
    EXPECT_TRUE(test::waitUntil([&] { return f.server.abandoned("/endless.png"); }));
    // Nothing that was refused was stored on disk.
    EXPECT_EQ(f.storedCount(), 0);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString(); // refusals are silent
}

TEST(LinkPreview, PicturesThatCannotBeStoredAreLogged)
{
    Fixture f;
    test::LogCapture log;
    f.server.route("img.example", "/broken.png", image("not really a png"));
    // fetchPreviewPicture is called on its own with a width limit of 1280. Bytes labelled
    // image/png that do not decode give nullopt and one log line naming the address.
    const auto stored = test::awaitResult<std::optional<StoredPicture>>([&](auto done) {
        fetchPreviewPicture(f.network(), f.assets, "http://img.example/broken.png", 1280, done);
    });
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, std::nullopt);
    EXPECT_TRUE(log.contains("[pinora] could not store preview image http://img.example/broken.png"))
        << log.lines().join('\n').toStdString();

    const auto gif = test::awaitResult<std::optional<StoredPicture>>([&](auto done) {
        const QByteArray onePixel(
            "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
            "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
            43);
        // The route is added just before the fetch. A content type with parameters after it still
        // counts as a GIF.
        f.server.route("img.example", "/small.gif", image(onePixel, "image/gif; charset=binary"));
        fetchPreviewPicture(f.network(), f.assets, "http://img.example/small.gif", 64, done);
    });
    // Checked only where Qt has a GIF reader. The picture is stored 1 pixel wide, and the file
    // keeps the .gif extension.
    if (QImageReader::supportedImageFormats().contains("gif")) {
        ASSERT_TRUE(gif && *gif);
        EXPECT_EQ((*gif)->width, 1);
        EXPECT_TRUE(f.assets.pathSync((*gif)->assetId)->endsWith(".gif"));
    }
}

TEST(LinkPreview, RefusedPagesHaveNoneAndFailuresAreErrors)
{
    Fixture f;
    // A text/plain page gives no preview.
    f.server.route("news.example", "/plain", Answer::page("just text", "text/plain"));
    f.server.route("news.example", "/to-local", Answer::redirect("http://sneaky.example/"));
    Answer silent;
    silent.silent = true;
    f.server.route("news.example", "/silent", silent);

    // This name resolves only to an address in the NAT64 form, which is refused as local.
    f.names["nat64.example"] = {QHostAddress("64:ff9b::a00:1")};
    for (const char* address : {"http://news.example/plain", "http://news.example/to-local",
                                "http://localhost/", "mailto:someone@news.example", "http://[fe81::1]/",
                                "http://100.64.0.1/", "http://nat64.example/"}) {
        const auto result = f.preview(QString::fromUtf8(address));
        ASSERT_TRUE(result && *result) << address;
        // Each of these is a success holding no preview, not an error. They cover text, a local
        // redirect, local names and literals, a non-http scheme and the NAT64 name.
        EXPECT_EQ(**result, std::nullopt) << address;
    }
    // Addresses of the local network are refused before any request.
    for (const auto& r : f.server.requests())
        EXPECT_TRUE(r.host == "news.example") << r.host.toStdString();

    // An unknown name fails in the fixture's resolver, and its message is passed on as the error.
    const auto unknown = f.preview("http://unknown.example/");
    ASSERT_TRUE(unknown && !*unknown);
    EXPECT_EQ(unknown->error().message, "Host not found");

    // A short time limit against a silent server ends the fetch with the cancel error.
    f.timeLimit = std::chrono::milliseconds(300);
    const auto timedOut = f.preview("http://news.example/silent");
    ASSERT_TRUE(timedOut && !*timedOut);
    EXPECT_EQ(timedOut->error().message, "Request cancelled");
    // A failed or refused preview leaves no files behind.
    EXPECT_EQ(f.storedCount(), 0);
}
