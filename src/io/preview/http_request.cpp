#include "io/preview/http_request.h"

#include <QCoreApplication>

namespace pinora {

namespace {

const QString cancelledText = QStringLiteral("Request cancelled");

// Answers always arrive from the event loop, so no caller sees its callback inside its call.
void post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

bool statusHasNoBody(int status)
{
    return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

} // namespace

HttpBodyReader::HttpBodyReader(HttpService& http, HttpRid bodyRid, CancelToken cancel)
    : m_http(http), m_rid(bodyRid), m_cancel(std::move(cancel))
{
}

HttpBodyReader::~HttpBodyReader()
{
    if (!m_ended)
        (void)m_http.fetchCancelBody(m_rid);
    if (m_listener)
        m_cancel.removeListener(m_listener);
}

std::shared_ptr<HttpBodyReader> HttpBodyReader::create(HttpService& http, HttpRid bodyRid, CancelToken cancel)
{
    std::shared_ptr<HttpBodyReader> reader(new HttpBodyReader(http, bodyRid, std::move(cancel)));
    reader->listen();
    return reader;
}

void HttpBodyReader::listen()
{
    // The listener holds the reader only weakly: a reader nobody holds is abandoned anyway.
    const std::weak_ptr<HttpBodyReader> weak = weak_from_this();
    m_listener = m_cancel.onCancel([weak] {
        if (auto self = weak.lock())
            self->fail(cancelledText);
    });
    if (!m_listener)
        fail(cancelledText);
}

void HttpBodyReader::read(std::function<void(Chunk)> done)
{
    if (m_ended) {
        post([done = std::move(done), error = m_error] {
            if (error)
                done(std::unexpected(*error));
            else
                done(std::nullopt);
        });
        return;
    }
    if (m_pending) {
        post(
            [done = std::move(done)] { done(std::unexpected(QStringLiteral("A read is already pending"))); });
        return;
    }
    m_pending = std::move(done);
    m_http.fetchReadBody(
        m_rid, [self = shared_from_this()](HostResult<QByteArray> r) { self->onChunk(std::move(r)); });
}

void HttpBodyReader::onChunk(HostResult<QByteArray> result)
{
    if (m_ended)
        return; // cancelled or stopped meanwhile; the pending read was answered then
    if (!result) {
        fail(result.error());
        return;
    }
    QByteArray bytes = std::move(*result);
    if (bytes.isEmpty() || bytes.back() == '\1') {
        finish();
        if (auto done = std::exchange(m_pending, nullptr))
            done(std::nullopt);
        return;
    }
    bytes.chop(1);
    if (auto done = std::exchange(m_pending, nullptr))
        done(std::optional<QByteArray>(std::move(bytes)));
}

void HttpBodyReader::finish()
{
    m_ended = true;
    if (m_listener)
        m_cancel.removeListener(std::exchange(m_listener, 0));
}

void HttpBodyReader::fail(const QString& error)
{
    if (m_ended)
        return;
    finish();
    m_error = error;
    (void)m_http.fetchCancelBody(m_rid);
    if (auto done = std::exchange(m_pending, nullptr))
        done(std::unexpected(error));
}

void HttpBodyReader::stop()
{
    if (m_ended)
        return;
    finish();
    (void)m_http.fetchCancelBody(m_rid);
    if (auto done = std::exchange(m_pending, nullptr))
        post([done = std::move(done)] { done(std::nullopt); });
}

std::optional<QString> HttpResponse::header(QStringView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void httpFetch(HttpService& http, HttpClientConfig config, CancelToken cancel,
               std::function<void(HttpResult)> done)
{
    if (cancel.isCancelled()) {
        post([done = std::move(done)] { done(std::unexpected(cancelledText)); });
        return;
    }
    const HostResult<HttpRid> rid = http.fetch(config);
    if (!rid) {
        post([done = std::move(done), error = rid.error()] { done(std::unexpected(error)); });
        return;
    }
    if (cancel.isCancelled()) {
        (void)http.fetchCancel(*rid);
        post([done = std::move(done)] { done(std::unexpected(cancelledText)); });
        return;
    }
    // While the send is pending, a cancel goes to the host, whose answer then ends the call.
    const int listener = cancel.onCancel([&http, id = *rid] { (void)http.fetchCancel(id); });
    http.fetchSend(
        *rid, [&http, cancel, listener, done = std::move(done)](HostResult<HttpFetchResponse> r) mutable {
            cancel.removeListener(listener);
            if (!r) {
                done(std::unexpected(r.error()));
                return;
            }
            HttpResponse response{r->status, r->statusText, r->url, std::move(r->headers), nullptr};
            if (statusHasNoBody(response.status)) {
                (void)http.fetchCancelBody(r->rid); // let the host let go of it
            } else if (cancel.isCancelled()) {
                (void)http.fetchCancelBody(r->rid);
                done(std::unexpected(cancelledText));
                return;
            } else {
                response.body = HttpBodyReader::create(http, r->rid, cancel);
            }
            done(std::move(response));
        });
}

} // namespace pinora
