/*
 * Tests httpFetch and the body reader it returns against a local test server. The real HTTP
 * service is wrapped by a recorder that logs each call and can fail reads. A request goes through
 * fetch, then send, then reads on the body. The tests cancel at each of these points and check
 * which cancel call the wrapper saw, the error the caller gets, and that the server sees the
 * connection dropped. The last check makes sure no request stays open in the real service.
 */
#include "io/preview/http_request.h"
#include "io/preview_fixture.h"

#include <QCoreApplication>

using namespace pinora;
using test::Answer;

namespace {

// The real service, with a record of the calls that reach it and a way to fail reads.
class RecordingHttp : public HttpService {
public:
    // Each override appends its name to calls and then forwards to the wrapped service, which the
    // caller keeps owning.
    explicit RecordingHttp(HttpService& inner) : m_inner(inner) {}

    QStringList calls;
    // Runs after the inner fetch has returned its id but before httpFetch gets it. This is the one
    // point where a cancel can land between fetch and send.
    std::function<void()> duringFetch;
    // -1 never fails and 0 fails the next read. A positive value counts down: 2 lets two reads
    // through and fails the third.
    int failReadsAfter = -1; // fail the read after this many

    HostResult<HttpRid> fetch(const HttpClientConfig& config) override
    {
        calls << "fetch";
        auto rid = m_inner.fetch(config);
        if (duringFetch)
            duringFetch();
        return rid;
    }
    void fetchSend(HttpRid rid, Reply<HttpFetchResponse> done) override
    {
        calls << "send";
        m_inner.fetchSend(rid, std::move(done));
    }
    void fetchReadBody(HttpRid rid, Reply<QByteArray> done) override
    {
        calls << "read";
        if (failReadsAfter == 0) {
            // The failure is queued on the application's event loop rather than called here, so
            // the reader gets it later and not inside its own read call.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done] { done(std::unexpected(QStringLiteral("disk on fire"))); }, Qt::QueuedConnection);
            // Returning early means the wrapped service never sees this read.
            return;
        }
        if (failReadsAfter > 0)
            --failReadsAfter;
        m_inner.fetchReadBody(rid, std::move(done));
    }
    HostResult<void> fetchCancel(HttpRid rid) override
    {
        calls << "cancel";
        return m_inner.fetchCancel(rid);
    }
    HostResult<void> fetchCancelBody(HttpRid rid) override
    {
        calls << "cancel_body";
        return m_inner.fetchCancelBody(rid);
    }

private:
    HttpService& m_inner;
};

struct Fixture : test::PreviewFixture {
    // Built on the fixture's real service, so every call the tests make passes through the
    // recorder first.
    RecordingHttp recording{http};

    Fixture()
    {
        // The server never answers /silent, so a send to it stays pending.
        Answer silent;
        silent.silent = true;
        server.route({}, "/silent", silent);
        // After "first" the server drips 1 KiB every 5 ms, so a body is still arriving when the
        // tests cancel it.
        Answer endless = Answer::page("first");
        endless.drip = QByteArray(1024, 'x');
        endless.dripMs = 5;
        server.route({}, "/endless", endless);
        // A 204 answer, which carries no body.
        server.route({}, "/empty", Answer::withStatus(204, "No Content"));
        server.route({}, "/page", Answer::page("whole page"));
    }

    HttpClientConfig config(const QString& path)
    {
        HttpClientConfig c;
        c.url = server.origin() + path;
        return c;
    }
    // Every request goes through the recorder. An empty result means no answer came within
    // awaitResult's time.
    std::optional<HttpResult> request(const QString& path, CancelToken cancel = {})
    {
        return test::awaitResult<HttpResult>(
            [&](auto done) { httpFetch(recording, config(path), cancel, done); });
    }
    std::optional<HttpBodyReader::Chunk> read(HttpBodyReader& body)
    {
        return test::awaitResult<HttpBodyReader::Chunk>([&](auto done) { body.read(done); });
    }
};

} // namespace

TEST(HttpRequest, ReadsTheBodyAndHasNoneForBodylessStatuses)
{
    Fixture f;
    const auto page = f.request("/page");
    ASSERT_TRUE(page && *page);
    EXPECT_EQ((*page)->status, 200);
    // Header lookup ignores case, and a header that is absent gives nullopt.
    EXPECT_EQ((*page)->header(u"content-TYPE"), "text/html; charset=utf-8");
    EXPECT_EQ((*page)->header(u"X-Missing"), std::nullopt);
    ASSERT_TRUE((*page)->body);
    QByteArray all;
    // Each read gives an expected holding an optional chunk. An error fails the test, an empty
    // optional marks the end of the body, and anything else is appended.
    for (;;) {
        const auto chunk = f.read(*(*page)->body);
        ASSERT_TRUE(chunk && *chunk);
        if (!**chunk)
            break;
        all += ***chunk;
    }
    EXPECT_EQ(all, "whole page");

    const auto empty = f.request("/empty");
    ASSERT_TRUE(empty && *empty);
    EXPECT_EQ((*empty)->status, 204);
    // A 204 has no body reader at all, rather than one that ends at once.
    EXPECT_EQ((*empty)->body, nullptr);
}

TEST(HttpRequest, CancelBeforeAndDuringTheFetchCall)
{
    Fixture f;
    CancelToken early;
    // The token is cancelled before the call, so httpFetch answers with the error without touching
    // the service, and calls stays empty.
    early.cancel();
    const auto before = f.request("/page", early);
    ASSERT_TRUE(before && !*before);
    EXPECT_EQ(before->error(), "Request cancelled");
    EXPECT_TRUE(f.recording.calls.isEmpty());

    CancelToken during;
    // Cancelling inside fetch makes httpFetch cancel the new id and skip send. The server's empty
    // request list confirms nothing went out.
    f.recording.duringFetch = [&] { during.cancel(); };
    const auto result = f.request("/page", during);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error(), "Request cancelled");
    EXPECT_EQ(f.recording.calls, QStringList({"fetch", "cancel"}));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(HttpRequest, CancelWhileSendingEndsWithTheHostsError)
{
    Fixture f;
    CancelToken cancel;
    std::optional<HttpResult> result;
    httpFetch(f.recording, f.config("/silent"), cancel, [&](HttpResult r) { result = std::move(r); });
    // Waiting until the server has the request puts the cancel in the middle of send, since
    // /silent never answers.
    ASSERT_TRUE(test::waitUntil([&] { return !f.server.requests().isEmpty(); }));
    cancel.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), "Request cancelled");
    // The cancel goes to the request rather than to a body, because no response has arrived yet.
    EXPECT_EQ(f.recording.calls, QStringList({"fetch", "send", "cancel"}));
}

TEST(HttpRequest, BodyEndsOnCancelOnReadFailureAndWhenTheReaderStops)
{
    Fixture f;
    {
        CancelToken cancel;
        const auto response = f.request("/endless", cancel);
        ASSERT_TRUE(response && *response);
        auto body = (*response)->body;
        // A missing answer is turned into an error, so the assertion fails instead of reading an
        // empty optional.
        ASSERT_TRUE(f.read(*body).value_or(std::unexpected(QString())).has_value());
        std::optional<HttpBodyReader::Chunk> pending;
        // The second read is left pending, so the cancel arrives while a read is outstanding.
        body->read([&](HttpBodyReader::Chunk c) { pending = std::move(c); });
        cancel.cancel();
        ASSERT_TRUE(test::waitUntil([&] { return pending.has_value(); }));
        ASSERT_FALSE(*pending);
        EXPECT_EQ(pending->error(), "Request cancelled");
        // Once a response exists, cancelling goes through fetchCancelBody.
        EXPECT_EQ(f.recording.calls.last(), "cancel_body");
        const auto after = f.read(*body); // the body stays ended
        ASSERT_TRUE(after && !*after);
        EXPECT_EQ(after->error(), "Request cancelled");
        // The server itself sees the connection dropped, not just the reader giving up.
        EXPECT_TRUE(test::waitUntil([&] { return f.server.abandoned("/endless"); }));
    }
    {
        f.recording.calls.clear();
        const auto response = f.request("/page");
        ASSERT_TRUE(response && *response);
        f.recording.failReadsAfter = 0;
        const auto failed = f.read(*(*response)->body);
        ASSERT_TRUE(failed && !*failed);
        EXPECT_EQ(failed->error(), "disk on fire");
        // A failed read still ends the body with cancel_body, so the connection is not left open.
        EXPECT_EQ(f.recording.calls, QStringList({"fetch", "send", "read", "cancel_body"}));
        // Restored so that the blocks below read normally.
        f.recording.failReadsAfter = -1;
    }
    {
        f.recording.calls.clear();
        const auto response = f.request("/endless");
        ASSERT_TRUE(response && *response);
        ASSERT_TRUE(f.read(*(*response)->body));
        (*response)->body->stop();
        // stop ends the body at once with cancel_body.
        EXPECT_EQ(f.recording.calls.last(), "cancel_body");
        // The count before the reset, to show that the reset adds no call.
        const int calls = f.recording.calls.size();
        // Dropping a reader that has already stopped does not cancel twice.
        const_cast<HttpResult&>(*response)->body.reset();
        EXPECT_EQ(f.recording.calls.size(), calls);
    }
    {
        f.recording.calls.clear();
        CancelToken cancel;
        const auto response = f.request("/endless", cancel);
        ASSERT_TRUE(response && *response);
        cancel.cancel(); // before any read: the body is abandoned at once
        // calls is checked straight after cancel(), so cancel_body runs synchronously inside the
        // cancel.
        EXPECT_EQ(f.recording.calls, QStringList({"fetch", "send", "cancel_body"}));
        // A later read still answers with the cancel error.
        const auto read = f.read(*(*response)->body);
        ASSERT_TRUE(read && !*read);
        EXPECT_EQ(read->error(), "Request cancelled");
    }
    {
        f.recording.calls.clear();
        auto response = f.request("/endless");
        ASSERT_TRUE(response && *response);
        (*response)->body.reset(); // a reader dropped unread abandons the body
        // Dropping the body without reading also ends it with cancel_body.
        EXPECT_EQ(f.recording.calls, QStringList({"fetch", "send", "cancel_body"}));
    }
    // The real service is asked rather than the recorder, so every request made in all five blocks
    // must have been closed.
    EXPECT_EQ(f.http.openRequests(), 0u);
}
