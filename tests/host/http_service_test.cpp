#include "common/test_util.h"
#include "host/http_service.h"
#include "host/http_test_server.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace pinora;
using test::Answer;

namespace {

template <typename T>
HostResult<T> await(const std::function<void(HttpService::Reply<T>)>& call, int timeoutMs = 10000)
{
    std::optional<HostResult<T>> out;
    call([&](HostResult<T> r) { out = std::move(r); });
    EXPECT_TRUE(test::waitUntil([&] { return out.has_value(); }, timeoutMs));
    return out ? std::move(*out) : HostResult<T>(std::unexpected(QStringLiteral("no answer")));
}

struct Fixture {
    test::HttpTestServer server;
    NetworkHttpService http;

    HttpClientConfig config(const QString& path)
    {
        HttpClientConfig c;
        c.url = server.origin() + path;
        return c;
    }
    HostResult<HttpFetchResponse> send(const HttpClientConfig& c)
    {
        const auto rid = http.fetch(c);
        if (!rid)
            return std::unexpected(rid.error());
        return await<HttpFetchResponse>([&](auto done) { http.fetchSend(*rid, done); });
    }
    HostResult<QByteArray> read(HttpRid body)
    {
        return await<QByteArray>([&](auto done) { http.fetchReadBody(body, done); });
    }
    // The whole body through the chunk protocol; fails on a malformed flag.
    QByteArray readAll(HttpRid body, qsizetype* largestChunk = nullptr)
    {
        QByteArray all;
        for (;;) {
            const auto chunk = read(body);
            if (!chunk) {
                ADD_FAILURE() << chunk.error().toStdString();
                return all;
            }
            EXPECT_FALSE(chunk->isEmpty());
            if (*chunk == QByteArray(1, '\1'))
                return all;
            EXPECT_EQ(chunk->back(), '\0');
            if (largestChunk)
                *largestChunk = std::max(*largestChunk, chunk->size() - 1);
            all += chunk->chopped(1);
        }
    }
};

} // namespace

TEST(HttpService, SendsTheRequestAndStreamsTheBodyToTheEndFlag)
{
    Fixture f;
    QByteArray big(300 * 1024, 'b');
    Answer created = Answer::withStatus(201, "Created", big);
    created.headers.emplace_back("X-Thing", "one");
    f.server.route({}, "/big", created);
    f.server.route({}, "/echo", [](const test::ServedRequest& r) {
        return Answer::withStatus(200, "OK", r.method + " " + r.body + " " + r.header("X-Asked"));
    });

    HttpClientConfig c = f.config("/big");
    c.headers = {{"X-Asked", "yes"}};
    const auto response = f.send(c);
    ASSERT_TRUE(response) << response.error().toStdString();
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->statusText, "Created");
    EXPECT_EQ(response->url, f.server.origin() + "/big");
    const auto type = std::find_if(response->headers.begin(), response->headers.end(),
                                   [](const auto& h) { return h.first.toLower() == "x-thing"; });
    ASSERT_NE(type, response->headers.end());
    EXPECT_EQ(type->second, "one");
    qsizetype largest = 0;
    EXPECT_EQ(f.readAll(response->rid, &largest), big);
    EXPECT_LE(largest, NetworkHttpService::chunkSize);
    EXPECT_EQ(f.server.requests().back().header("X-Asked"), "yes");
    EXPECT_EQ(f.http.openRequests(), 0u); // the ended body let go of the request

    HttpClientConfig post = f.config("/echo");
    post.method = "POST";
    post.data = QByteArray("payload");
    post.headers = {{"X-Asked", "too"}};
    const auto echoed = f.send(post);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(f.readAll(echoed->rid), "POST payload too");
}

TEST(HttpService, ErrorStatusesAreAnswersNotErrors)
{
    Fixture f;
    f.server.route({}, "/gone", Answer::withStatus(410, "Gone", "bye"));
    const auto response = f.send(f.config("/gone"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 410);
    EXPECT_EQ(f.readAll(response->rid), "bye");
    const auto missing = f.send(f.config("/nothing-here"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST(HttpService, FollowsRedirectsUnderItsLimit)
{
    Fixture f;
    for (int i = 1; i <= 12; ++i)
        f.server.route({}, QStringLiteral("/hop%1").arg(i),
                       Answer::redirect(QByteArray("/hop") + QByteArray::number(i - 1)));
    f.server.route({}, "/hop0", Answer::page("arrived"));

    const auto followed = f.send(f.config("/hop10"));
    ASSERT_TRUE(followed) << followed.error().toStdString();
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->url, f.server.origin() + "/hop0");
    EXPECT_EQ(f.readAll(followed->rid), "arrived");

    EXPECT_FALSE(f.send(f.config("/hop11"))); // eleven hops: over the default limit of 10

    HttpClientConfig limited = f.config("/hop3");
    limited.maxRedirections = 2;
    EXPECT_FALSE(f.send(limited));

    HttpClientConfig manual = f.config("/hop3");
    manual.maxRedirections = 0;
    const auto asIs = f.send(manual);
    ASSERT_TRUE(asIs);
    EXPECT_EQ(asIs->status, 302);
    EXPECT_EQ(asIs->url, f.server.origin() + "/hop3");
}

TEST(HttpService, ServesOnlyWebAddressesAndKnownProxies)
{
    NetworkHttpService http;
    for (const QString url :
         {"file:///etc/passwd", "ftp://example.com/x", "mailto:a@b.c", "not a url", "http://"}) {
        HttpClientConfig c;
        c.url = url;
        EXPECT_FALSE(http.fetch(c)) << url.toStdString();
    }
    HttpClientConfig c;
    c.url = "https://example.com/";
    c.proxy = "gopher://proxy:70";
    EXPECT_FALSE(http.fetch(c));
    c.proxy = "socks5://127.0.0.1:1080";
    EXPECT_TRUE(http.fetch(c));
}

TEST(HttpService, ReachesNamedHostsThroughTheProxy)
{
    Fixture f;
    f.server.route("news.example", "/story?id=7", Answer::page("through the proxy"));
    HttpClientConfig c;
    c.url = "http://news.example/story?id=7";
    c.proxy = f.server.proxyUrl();
    const auto response = f.send(c);
    ASSERT_TRUE(response) << response.error().toStdString();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(f.readAll(response->rid), "through the proxy");
}

TEST(HttpService, CancelEndsAPendingSendAndCancelBodyAPendingRead)
{
    Fixture f;
    Answer silent;
    silent.silent = true;
    f.server.route({}, "/silent", silent);
    Answer endless = Answer::page("start");
    endless.drip = QByteArray(1024, 'x');
    endless.dripMs = 5;
    f.server.route({}, "/endless", endless);

    const auto rid = f.http.fetch(f.config("/silent"));
    ASSERT_TRUE(rid);
    std::optional<HostResult<HttpFetchResponse>> sent;
    f.http.fetchSend(*rid, [&](auto r) { sent = r; });
    ASSERT_TRUE(test::waitUntil([&] { return !f.server.requests().isEmpty(); }));
    EXPECT_TRUE(f.http.fetchCancel(*rid));
    ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }));
    ASSERT_FALSE(*sent);
    EXPECT_EQ(sent->error(), "Request cancelled");
    EXPECT_FALSE(f.http.fetchCancel(*rid)); // gone

    const auto response = f.send(f.config("/endless"));
    ASSERT_TRUE(response);
    ASSERT_TRUE(f.read(response->rid));
    std::optional<HostResult<QByteArray>> pending;
    f.http.fetchReadBody(response->rid, [&](auto r) { pending = r; });
    EXPECT_TRUE(f.http.fetchCancelBody(response->rid));
    ASSERT_TRUE(test::waitUntil([&] { return pending.has_value(); }));
    // Either the chunk was already on its way or the read ends with the cancel.
    if (!*pending) {
        EXPECT_EQ(pending->error(), "Request cancelled");
    }
    EXPECT_FALSE(f.read(response->rid));
    EXPECT_EQ(f.http.openRequests(), 0u);
    EXPECT_TRUE(test::waitUntil([&] { return f.server.abandoned("/endless"); }));
}

TEST(HttpService, ConnectTimeoutEndsARequestThatNeverGetsOnTheWire)
{
    // A SOCKS proxy that accepts the connection and never answers its greeting: the request
    // can never be written.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    NetworkHttpService http;
    HttpClientConfig c;
    c.url = "http://news.example/";
    c.proxy = QStringLiteral("socks5://127.0.0.1:%1").arg(mute.serverPort());
    c.connectTimeout = 300;
    const auto rid = http.fetch(c);
    ASSERT_TRUE(rid);
    QElapsedTimer timer;
    timer.start();
    const auto result = await<HttpFetchResponse>([&](auto done) { http.fetchSend(*rid, done); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Connection timed out");
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(HttpService, TransportFailuresAreErrors)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    NetworkHttpService http;
    HttpClientConfig c;
    c.url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const auto rid = http.fetch(c);
    ASSERT_TRUE(rid);
    const auto result = await<HttpFetchResponse>([&](auto done) { http.fetchSend(*rid, done); });
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().isEmpty());
    EXPECT_EQ(http.openRequests(), 0u);
}
