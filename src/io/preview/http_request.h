#pragma once

#include "host/http_service.h"
#include "io/preview/cancel_token.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// Pulls one response body from the host chunk by chunk. Dropping the reader (or stop())
// before the end abandons the rest of the body at the host.
class HttpBodyReader : public std::enable_shared_from_this<HttpBodyReader> {
public:
    // The next chunk, nullopt once the body has ended, or the error that ended it.
    using Chunk = std::expected<std::optional<QByteArray>, QString>;

    // A reader for a body handle; from now on a cancel ends the body at once.
    static std::shared_ptr<HttpBodyReader> create(HttpService& http, HttpRid bodyRid, CancelToken cancel);
    ~HttpBodyReader();
    HttpBodyReader(const HttpBodyReader&) = delete;
    HttpBodyReader& operator=(const HttpBodyReader&) = delete;

    // One read at a time; the answer always comes from the event loop.
    void read(std::function<void(Chunk)> done);
    // The reader wants no more: a pending read ends as if the body had ended.
    void stop();
    bool isEnded() const { return m_ended; }

private:
    HttpBodyReader(HttpService& http, HttpRid bodyRid, CancelToken cancel);
    void listen();
    void onChunk(HostResult<QByteArray> result);
    void fail(const QString& error);
    void finish();

    HttpService& m_http;
    HttpRid m_rid;
    CancelToken m_cancel;
    int m_listener = 0;
    bool m_ended = false;
    std::optional<QString> m_error;
    std::function<void(Chunk)> m_pending;
};

struct HttpResponse {
    int status = 0;
    QString statusText;
    QString url; // final address after redirects
    HttpHeaders headers;
    std::shared_ptr<HttpBodyReader> body; // null for statuses that carry none

    // The first value of a header, any case of its name; nullopt when absent.
    std::optional<QString> header(QStringView name) const;
};

using HttpResult = std::expected<HttpResponse, QString>;

// Sends one request through the host's HTTP service and hands back the response with a
// body to read. A cancel before the request exists, or by the time it does, ends with
// "Request cancelled"; one while it is being sent cancels it at the host and ends with the
// host's error; one while the body is read ends the body with "Request cancelled".
void httpFetch(HttpService& http, HttpClientConfig config, CancelToken cancel,
               std::function<void(HttpResult)> done);

} // namespace pinora
