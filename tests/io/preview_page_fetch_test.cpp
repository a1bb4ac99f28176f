/*
 * Drives fetchPageMetadata against the fixture's in-process server and checks what comes back: the
 * request headers, content decoding, refusal of local hosts on every redirect hop, status and
 * media type checks, charset choice, and the size and time limits on the body. Each test builds a
 * PreviewFixture, routes Answers by host and path, and waits for the callback through awaitResult.
 * The fixture's request log, resolver record and open-request count show what really reached the
 * network. Two tests also call fetchWithLimits and readBodyUpTo directly to see the exact bytes
 * the body reader yields.
 */
#include "io/preview/page_fetch.h"
#include "io/preview_fixture.h"

#include <QElapsedTimer>

#include <zlib.h>

using namespace pinora;
using test::Answer;

namespace {

// Wraps one fetchPageMetadata call in awaitResult so each test reads its outcome as a value;
// timeoutMs is passed through and is 15 seconds unless a test gives another.
std::optional<PageMetadataResult> fetchPage(test::PreviewFixture& f, const QString& address,
                                            int timeoutMs = 15000)
{
    const PreviewNetwork network = f.network();
    return test::awaitResult<PageMetadataResult>(
        [&](auto done) { fetchPageMetadata(network, address, done); }, timeoutMs);
}

// Returns the UnfurlError of a failed fetch, or a default-constructed one when there was no
// result, the fetch succeeded, or it failed with another error kind. An EXPECT_EQ against a real
// refusal then fails in those cases instead of throwing on a wrong variant access.
UnfurlError refusal(const std::optional<PageMetadataResult>& r)
{
    if (!r || *r || !std::holds_alternative<UnfurlError>(r->error()))
        return {};
    return std::get<UnfurlError>(r->error());
}

// Same pattern for TransportError: any other outcome yields a placeholder text that no expected
// message matches.
QString transportError(const std::optional<PageMetadataResult>& r)
{
    if (!r || *r || !std::holds_alternative<TransportError>(r->error()))
        return "(not a transport error)";
    return std::get<TransportError>(r->error()).message;
}

// text deflated with the given window bits: 31 gives gzip, 15 the zlib form, -15 raw deflate.
QByteArray deflated(const QByteArray& text, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so the single deflate call with Z_FINISH fits the whole
    // stream, and total_out then trims the unused tail.
    QByteArray out(int(deflateBound(&z, uLong(text.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A page answer whose body is compressed and whose Content-Encoding header names that form, so the
// fetcher has to inflate it before any tag can be read.
Answer encoded(const QByteArray& html, const QByteArray& encoding, int windowBits)
{
    Answer a = Answer::page(deflated(html, windowBits));
    a.headers.emplace_back("Content-Encoding", encoding);
    return a;
}

} // namespace

TEST(PageFetch, SendsThePreviewHeadersAndReadsThePage)
{
    test::PreviewFixture f;
    f.server.route("news.example", "/story",
                   Answer::page(R"(<title>Story</title><meta property="og:image" content="/i.png">)"));
    const auto result = fetchPage(f, "http://news.example/story");
    // The image is resolved against the page address, and the favicon falls back to /favicon.ico
    // on the page's host because the page names none.
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->title, "Story");
    EXPECT_EQ((*result)->url, "http://news.example/story");
    EXPECT_EQ((*result)->image, "http://news.example/i.png");
    EXPECT_EQ((*result)->favicon, "http://news.example/favicon.ico");

    // The last logged request is this page fetch, and each header value must match exactly.
    const test::ServedRequest& request = f.server.requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("User-Agent"), previewUserAgent.toLatin1());
    EXPECT_EQ(request.header("Accept"), "text/html,application/xhtml+xml;q=0.9,*/*;q=0.5");
    EXPECT_EQ(request.header("Accept-Language"), "en-US,en;q=0.8");
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip, deflate");
}

// Compressed pages are inflated here, and inflating stops at the body limit: a page of 64 MB
// of spaces in 64 KB of gzip is read as its first 2 MB at once, not until the time limit.
TEST(PageFetch, CompressedPagesAreInflatedUpToTheLimit)
{
    test::PreviewFixture f;
    const QByteArray page = "<title>Packed</title>";
    f.server.route("news.example", "/gzip", encoded(page, "gzip", 31));
    // Both the zlib-wrapped and the raw stream are labelled "deflate", so the fetcher has to
    // accept either form under that one name.
    f.server.route("news.example", "/zlib", encoded(page, "deflate", 15));
    f.server.route("news.example", "/raw", encoded(page, "deflate", -15));
    for (const char* path : {"/gzip", "/zlib", "/raw"}) {
        const auto result = fetchPage(f, QStringLiteral("http://news.example") + path);
        ASSERT_TRUE(result && *result) << path;
        EXPECT_EQ((*result)->title, "Packed") << path;
    }

    // 64 << 20 is 67,108,864 spaces after the title, which compress to a small body.
    f.server.route("news.example", "/bomb",
                   encoded("<title>Bomb</title>" + QByteArray(64 << 20, ' '), "gzip", 31));
    QElapsedTimer timer;
    timer.start();
    const auto result = fetchPage(f, "http://news.example/bomb");
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->title, "Bomb");
    // The 4000 ms bound holds only if inflating stops once the limit is reached instead of
    // expanding all 64 MiB.
    EXPECT_LT(timer.elapsed(), 4000);

    // The lower layers are called directly here: fetchWithLimits hands back the response with its
    // body unread, and readBodyUpTo given "gzip" inflates up to 100000 bytes, which the size check
    // shows to be exact.
    const auto response = test::awaitResult<LimitedResult>(
        [&](auto done) { fetchWithLimits(f.network(), QUrl("http://news.example/bomb"), pageAccept, done); });
    ASSERT_TRUE(response && *response);
    const auto bytes = test::awaitResult<std::expected<QByteArray, QString>>(
        [&](auto done) { readBodyUpTo((*response)->response.body, 100000, done, QStringLiteral("gzip")); });
    ASSERT_TRUE(bytes && *bytes);
    EXPECT_EQ((*bytes)->size(), 100000);
    EXPECT_TRUE((*bytes)->startsWith("<title>Bomb</title>   "));
}

TEST(PageFetch, LocalAddressesAreNeverFetched)
{
    test::PreviewFixture f;
    f.server.route({}, "/", Answer::page("<title>Reached</title>"));
    // The first five are literal private, link-local and loopback addresses; the rest are names,
    // which the fixture's resolver handles, so their refusal comes from name or resolved address
    // rather than from the text of an address.
    for (const QString host : {"10.0.0.1", "172.20.1.1", "192.168.1.1", "169.254.1.1", "[::1]",
                               "printer.local", "sneaky.example", "mixed.example"}) {
        const auto result = fetchPage(f, "http://" + host + "/");
        EXPECT_EQ(refusal(result), localAddressRefusal()) << host.toStdString();
    }
    // No refused host may leave a single request on the server, so each check runs before any
    // connection is made.
    EXPECT_TRUE(f.server.requests().isEmpty());

    for (const QString host : {"172.32.0.1", "11.0.0.1", "fcbank.example"}) {
        const auto result = fetchPage(f, "http://" + host + "/");
        ASSERT_TRUE(result && *result) << host.toStdString();
        EXPECT_EQ((*result)->title, "Reached");
        EXPECT_TRUE(f.server.served(host, "/")) << host.toStdString();
    }
}

TEST(PageFetch, EveryRedirectHopIsChecked)
{
    test::PreviewFixture f;
    f.server.route("news.example", "/old", Answer::redirect("/new", 301));
    f.server.route("news.example", "/new", Answer::page("<title>New</title>"));
    f.server.route("news.example", "/to-private", Answer::redirect("http://192.168.1.1/admin"));
    f.server.route("news.example", "/to-sneaky", Answer::redirect("http://sneaky.example/"));
    f.server.route("news.example", "/to-ftp", Answer::redirect("ftp://news.example/file"));
    f.server.route("sneaky.example", "/", Answer::page("<title>Secret</title>"));
    // Routes /loop0 through /loop11, each redirecting to the next number.
    for (int i = 0; i <= 11; ++i)
        f.server.route("news.example", QStringLiteral("/loop%1").arg(i),
                       Answer::redirect("/loop" + QByteArray::number(i + 1)));

    const auto moved = fetchPage(f, "http://news.example/old");
    ASSERT_TRUE(moved && *moved);
    EXPECT_EQ((*moved)->url, "http://news.example/new");
    EXPECT_EQ((*moved)->title, "New");

    EXPECT_EQ(refusal(fetchPage(f, "http://news.example/to-private")), localAddressRefusal());
    // The redirect target's name is resolved but its page is never served, so the local check sits
    // between resolution and connection on each hop, not just the first.
    EXPECT_EQ(refusal(fetchPage(f, "http://news.example/to-sneaky")), localAddressRefusal());
    EXPECT_TRUE(f.resolved.contains("sneaky.example"));
    EXPECT_FALSE(f.server.served("sneaky.example", "/"));
    // A non-http scheme reached by redirect is refused with the same 400 as one given directly.
    EXPECT_EQ(refusal(fetchPage(f, "http://news.example/to-ftp")), (UnfurlError{400, "Only http(s) links"}));

    // /loop0 to /loop10 takes ten redirects, all followed; the eleventh, from /loop10 to /loop11,
    // raises the error, so /loop10 is served and /loop11 never is.
    EXPECT_EQ(transportError(fetchPage(f, "http://news.example/loop0")), "Too many redirects");
    EXPECT_TRUE(f.server.served("news.example", "/loop10"));
    EXPECT_FALSE(f.server.served("news.example", "/loop11"));
}

TEST(PageFetch, StatusAndTypeRefusals)
{
    test::PreviewFixture f;
    // A 410 becomes a 502 that carries the site's status in its text, even though the body is HTML
    // with a title.
    f.server.route("news.example", "/gone", Answer::withStatus(410, "Gone", "<title>x</title>", "text/html"));
    f.server.route("news.example", "/plain", Answer::page("<title>Plain</title>", "text/plain"));
    // A missing content type is refused like text/plain, not assumed to be HTML.
    f.server.route("news.example", "/untyped", Answer::withStatus(200, "OK", "<title>Untyped</title>", {}));
    // The media type is compared without regard to case, so this mixed-case XHTML type is
    // accepted.
    f.server.route("news.example", "/xhtml", Answer::page("<title>X</title>", "Application/XHTML+XML"));

    EXPECT_EQ(refusal(fetchPage(f, "http://news.example/gone")), (UnfurlError{502, "The site answered 410"}));
    EXPECT_EQ(refusal(fetchPage(f, "http://news.example/plain")), (UnfurlError{415, "Not a web page"}));
    EXPECT_EQ(refusal(fetchPage(f, "http://news.example/untyped")), (UnfurlError{415, "Not a web page"}));
    // An empty address is refused with 400 before any request is made.
    EXPECT_EQ(refusal(fetchPage(f, "")), (UnfurlError{400, "Missing url"}));
    const auto xhtml = fetchPage(f, "http://news.example/xhtml");
    ASSERT_TRUE(xhtml && *xhtml);
    EXPECT_EQ((*xhtml)->title, "X");
    // A host that does not resolve fails as a TransportError, not as a refusal.
    EXPECT_EQ(transportError(fetchPage(f, "http://unknown.example/")), "Host not found");
}

TEST(PageFetch, Charsets)
{
    test::PreviewFixture f;
    // The title bytes must be decoded with the charset named in the header to give the expected
    // title, which UTF-8 decoding would not.
    f.server.route("news.example", "/1252",
                   Answer::page("<title>\x93"
                                "Caf\xe9\x94</title>",
                                "text/html; charset=Windows-1252"));
    f.server.route("news.example", "/latin1",
                   Answer::page("<title>\x80 \xe9</title>", "text/html; charset=\"ISO-8859-1\""));
    // The header has no charset, so the meta http-equiv inside the page chooses the decoding.
    f.server.route("news.example", "/sjis",
                   Answer::page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
                                "<title>\x93\xfa\x96\x7b\x8c\xea</title>",
                                "text/html"));
    // An unrecognised charset name falls back to UTF-8, so the UTF-8 bytes still read as café.
    f.server.route("news.example", "/unknown",
                   Answer::page("<title>caf\xc3\xa9</title>", "text/html; charset=x-klingon"));
    // The header's utf-8 wins over the page's meta charset.
    f.server.route(
        "news.example", "/header-wins",
        Answer::page("<meta charset=shift_jis><title>caf\xc3\xa9</title>", "text/html; charset=utf-8"));

    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"/1252", "“Café”"},  {"/latin1", "€ é"},       {"/sjis", "日本語"},
        {"/unknown", "café"}, {"/header-wins", "café"},
    };
    for (const auto& c : cases) {
        const auto result = fetchPage(f, QStringLiteral("http://news.example") + c.path);
        ASSERT_TRUE(result && *result) << c.path;
        EXPECT_EQ((*result)->title, QString::fromUtf8(c.title)) << c.path;
    }

    // Only the first 4096 bytes are searched for a meta charset.
    const QByteArray late = QByteArray(4100, ' ') + "<meta charset=shift_jis>";
    // With no header charset and no meta within range the answer is utf-8.
    EXPECT_EQ(pageCharset({}, late), "utf-8");
    // The charset name is returned lowercased, and CHARSET inside a content attribute is found
    // regardless of case.
    EXPECT_EQ(pageCharset({}, "<META content='text/html; CHARSET=EUC-KR'>"), "euc-kr");
    // Single quotes around the header parameter are stripped.
    EXPECT_EQ(pageCharset("text/html; charset='KOI8-R'", {}), "koi8-r");
}

TEST(PageFetch, ReadsAtMostTwoMebibytes)
{
    test::PreviewFixture f;
    Answer endless = Answer::page("<title>Endless</title>");
    // The server sends 64 KB every millisecond without end; the result must still arrive with its
    // title, and the server must see the connection dropped, so the reader stops at its limit and
    // closes.
    endless.drip = QByteArray(64 * 1024, 'x');
    endless.dripMs = 1;
    f.server.route("news.example", "/endless", endless);
    const auto result = fetchPage(f, "http://news.example/endless");
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->title, "Endless");
    EXPECT_TRUE(test::waitUntil([&] { return f.server.abandoned("/endless"); }));
}

TEST(PageFetch, ReadBodyUpToAndTheTimeLimit)
{
    test::PreviewFixture f;
    QByteArray body(200000, 'a');
    // Letters cycle from a to z, so a cut at a wrong offset gives a visibly different slice.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    f.server.route("news.example", "/body", Answer::page(body));

    // The limits fall below, at and above the 200000-byte body; for 500000, left() returns the
    // whole body, so a limit beyond the body yields the body as it is.
    for (const qint64 limit : {qint64(70000), qint64(200000), qint64(500000)}) {
        const auto response = test::awaitResult<LimitedResult>([&](auto done) {
            fetchWithLimits(f.network(), QUrl("http://news.example/body"), pageAccept, done);
        });
        ASSERT_TRUE(response && *response);
        const auto bytes = test::awaitResult<std::expected<QByteArray, QString>>(
            [&](auto done) { readBodyUpTo((*response)->response.body, limit, done); });
        ASSERT_TRUE(bytes && *bytes);
        EXPECT_EQ(**bytes, body.left(limit));
    }

    // The limit covers the whole request: headers that never come, and a body that never ends.
    Answer silent;
    silent.silent = true;
    f.server.route("news.example", "/silent", silent);
    Answer trickle = Answer::page("<title>Slow</title>");
    trickle.drip = "x";
    trickle.dripMs = 20;
    f.server.route("news.example", "/trickle", trickle);
    // With 400 ms allowed, each fetch must end between 350 ms and 5 s: /silent never sends
    // headers, and /trickle sends one byte every 20 ms, far below the size limit, so only the time
    // limit can stop it.
    f.timeLimit = std::chrono::milliseconds(400);
    for (const char* path : {"/silent", "/trickle"}) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(transportError(fetchPage(f, QStringLiteral("http://news.example") + path)),
                  "Request cancelled")
            << path;
        EXPECT_GE(timer.elapsed(), 350);
        EXPECT_LT(timer.elapsed(), 5000);
    }
    EXPECT_TRUE(test::waitUntil([&] { return f.server.abandoned("/trickle"); }));
    // Every request object has been released after the cancellations.
    EXPECT_EQ(f.http.openRequests(), 0u);
}
