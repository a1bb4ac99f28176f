#include "link_fixture.h"

#include "document/undo_history.h"

using namespace pinora;
using namespace pinora::test;

namespace {

Answer image(QByteArray bytes, QByteArray type = "image/png")
{
    Answer a;
    a.headers = {{"Content-Type", std::move(type)}};
    a.body = std::move(bytes);
    return a;
}

// A page whose body keeps coming for about `ms` milliseconds after its head.
Answer slowPage(QByteArray html, int ms)
{
    Answer a = Answer::page(std::move(html));
    a.contentLength = false;
    a.drip = " ";
    a.dripMs = 25;
    a.dripCount = ms / 25;
    return a;
}

int timesResolved(const LinkFixture& f, const QString& host)
{
    return int(f.web.resolved.count(host));
}

} // namespace

TEST(LinkFetch, AShownCardGetsItsPreviewStoredOutsideTheHistory)
{
    LinkFixture f;
    f.web.server.route("news.example", "/story",
                       slowPage(R"(<title>Fallback</title>
        <meta property="og:title" content="A story">
        <meta property="og:description" content="What happened">
        <meta property="og:image" content="http://img.example/wide.png">
        <link rel="icon" href="/icon.png" sizes="32x32">)",
                                200));
    f.web.server.route("img.example", "/wide.png", image(LinkFixture::png(1200, 630)));
    f.web.server.route("news.example", "/icon.png", image(LinkFixture::png(32, 32, Qt::red)));

    const QString id = f.addLink({100, 100}, "http://news.example/story");
    const auto steps = f.store.history().past().size();
    LinkView* view = f.link(id);
    ASSERT_TRUE(waitUntil([&] { return view->pulsing(); })) << "the tile pulses while the fetch runs";
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(id).shownPreview() != nullptr; }, 10000));
    const LinkPreview& p = *f.dataOf(id).shownPreview();
    EXPECT_EQ(p.title, QStringLiteral("A story"));
    EXPECT_EQ(p.description, QStringLiteral("What happened"));
    EXPECT_EQ(p.imageWidth, 1200);
    EXPECT_EQ(p.imageHeight, 630);
    EXPECT_TRUE(p.faviconAssetId.has_value());
    EXPECT_EQ(f.store.history().past().size(), steps) << "a stored preview is no undo step";
    EXPECT_FALSE(view->pulsing());
    EXPECT_EQ(view->mode(), LinkView::Mode::preview);
    EXPECT_EQ(view->pictureRect().height(), 168);
    EXPECT_TRUE(waitUntil([&] {
        return view->pictureLoading() == LinkView::Loading::ready &&
               view->iconLoading() == LinkView::Loading::ready;
    }));

    // Fetched once: a new view of the card (the board shown again) asks for nothing more.
    const int requests = int(f.web.server.requests().size());
    f.store.switchBoard(f.home);
    spin(100);
    EXPECT_EQ(int(f.web.server.requests().size()), requests);
}

TEST(LinkFetch, LocalAddressesAreStoredWithoutAPreviewAndNeverRequested)
{
    LinkFixture f;
    const QString id = f.addLink({100, 100}, "https://localhost:3000/");
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(id).preview.has_value(); }));
    EXPECT_EQ(f.dataOf(id).shownPreview(), nullptr);
    EXPECT_EQ(f.link(id)->mode(), LinkView::Mode::plain);
    EXPECT_TRUE(f.web.server.requests().isEmpty());
    EXPECT_TRUE(f.web.resolved.isEmpty());
}

TEST(LinkFetch, AnAddressChangedDuringAFetchStoresOnlyTheNewPreview)
{
    LinkFixture f;
    f.web.server.route("news.example", "/old",
                       slowPage(R"(<meta property="og:title" content="Old">
        <meta property="og:image" content="http://img.example/old.png">)",
                                400));
    f.web.server.route("img.example", "/old.png", image(LinkFixture::png(100, 50)));
    f.web.server.route("news.example", "/new", Answer::page(R"(<meta property="og:title" content="New">)"));

    const QString id = f.addLink({100, 100}, "http://news.example/old");
    ASSERT_TRUE(waitUntil([&] { return f.previews->isRunning(id, "http://news.example/old"); }));
    f.store.setLinkUrl(f.home, id, QStringLiteral("http://news.example/new"));
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(id).shownPreview() != nullptr; }));
    EXPECT_EQ(f.dataOf(id).shownPreview()->title, QStringLiteral("New"));
    ASSERT_TRUE(waitUntil([&] { return f.previews->runningCount() == 0; }, 10000));
    spin(50);
    EXPECT_EQ(f.dataOf(id).shownPreview()->title, QStringLiteral("New"));
    EXPECT_TRUE(f.web.server.served("img.example", "/old.png")) << "the late preview did store its picture";
    EXPECT_EQ(f.storedCount(), 0) << "and it was deleted";
}

TEST(LinkFetch, OnlyCardsInViewAtMostSixAtATimeInTheOrderTheyCameIntoView)
{
    LinkFixture f;
    QStringList ids;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("/p%1").arg(i);
        f.web.server.route("news.example", path,
                           slowPage("<title>Page " + QByteArray::number(i) + "</title>", 300));
        ids << f.addLink({double(i % 3) * 330, double(i / 3) * 100}, "http://news.example" + path);
    }
    f.web.server.route("news.example", "/far", Answer::page("<title>Far</title>"));
    const QString far = f.addLink({6000, 6000}, "http://news.example/far");

    ASSERT_TRUE(waitUntil([&] { return f.previews->runningCount() == 6; }));
    EXPECT_EQ(f.previews->waiting(), ids.mid(6)) << "left to right, top to bottom after the first six";
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(f.previews->isRunning(ids[i], f.dataOf(ids[i]).url)) << i;
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(ids.begin(), ids.end(),
                               [&](const QString& id) { return f.dataOf(id).preview.has_value(); });
        },
        10000));
    spin(100);
    EXPECT_FALSE(f.dataOf(far).preview.has_value());
    EXPECT_FALSE(f.web.server.served("news.example", "/far")) << "a card far off screen is not fetched";

    // Brought into view, it is.
    f.canvas->setLiveViewport({-5800, -5800, 1});
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(far).shownPreview() != nullptr; }));
    EXPECT_EQ(f.dataOf(far).shownPreview()->title, QStringLiteral("Far"));
}

TEST(LinkFetch, AFailedFetchLeavesTheCardDueTheNextTimeItIsShown)
{
    LinkFixture f;
    const QString id = f.addLink({100, 100}, "http://unknown.example/");
    ASSERT_TRUE(waitUntil(
        [&] { return timesResolved(f, "unknown.example") == 1 && f.previews->runningCount() == 0; }));
    spin(200);
    EXPECT_EQ(timesResolved(f, "unknown.example"), 1) << "not tried again while it stays in view";
    EXPECT_FALSE(f.dataOf(id).preview.has_value());
    EXPECT_FALSE(f.link(id)->pulsing());

    f.canvas->setLiveViewport({-8000, -8000, 1});
    spin(50);
    f.canvas->setLiveViewport({0, 0, 1});
    EXPECT_TRUE(waitUntil([&] { return timesResolved(f, "unknown.example") == 2; }));
}

TEST(LinkFetch, BadPagesAndPicturesShowWhatTheyCan)
{
    LinkFixture f;
    LogCapture log;
    f.web.server.route("news.example", "/text", Answer::page("just words", "text/plain"));
    f.web.server.route("news.example", "/broken", Answer::page(R"(<title>Broken parts</title>
        <meta property="og:image" content="http://img.example/broken.png">
        <link rel="icon" href="http://img.example/icon.svg">)"));
    f.web.server.route("img.example", "/broken.png", image("not a picture"));
    f.web.server.route("img.example", "/icon.svg",
                       image("<svg xmlns='http://www.w3.org/2000/svg'", "image/svg+xml"));

    const QString text = f.addLink({0, 0}, "http://news.example/text");
    const QString broken = f.addLink({400, 0}, "http://news.example/broken");
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(text).preview && f.dataOf(broken).preview; }, 10000));
    EXPECT_EQ(f.dataOf(text).shownPreview(), nullptr);
    EXPECT_EQ(f.link(text)->mode(), LinkView::Mode::plain);

    const LinkPreview* p = f.dataOf(broken).shownPreview();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, QStringLiteral("Broken parts"));
    EXPECT_FALSE(p->imageAssetId.has_value());
    LinkView* view = f.link(broken);
    EXPECT_TRUE(view->pictureRect().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return view->iconLoading() != LinkView::Loading::loading; }));
    EXPECT_NE(view->iconLoading(), LinkView::Loading::ready) << "a broken icon falls back to the link icon";
}
