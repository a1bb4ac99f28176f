#pragma once

#include "host/host_services.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace pinora {

using HttpHeaders = std::vector<std::pair<QString, QString>>;
using HttpRid = quint64;

// What the caller asks of one request. Link previews leave the four optional settings unset;
// the update check sets connectTimeout.
struct HttpClientConfig {
    QString method = QStringLiteral("GET");
    QString url;
    HttpHeaders headers;
    std::optional<QByteArray> data; // request body; nullopt when empty
    // Redirects followed before giving up; 0 hands a redirect response back as it is.
    std::optional<int> maxRedirections;
    std::optional<int> connectTimeout; // ms until the request is on the wire
    // "http://[user:password@]host:port" or "socks5://host:port".
    std::optional<QString> proxy;
};

struct HttpFetchResponse {
    int status = 0;
    QString statusText;
    QString url; // the final address after redirects
    HttpHeaders headers;
    HttpRid rid = 0; // the body handle
};

// The host's HTTP client, reached in the same steps the front end takes: create a request
// (fetch), send it (fetchSend: status and headers), then pull the body chunk by chunk
// (fetchReadBody) until the end flag. Answers always arrive later from the event loop,
// never inside the call, each callback exactly once. Only http and https are served.
class HttpService {
public:
    template <typename T> using Reply = std::function<void(HostResult<T>)>;

    virtual ~HttpService() = default;

    // Registers a request; the handle it returns is for fetchSend and fetchCancel.
    virtual HostResult<HttpRid> fetch(const HttpClientConfig& config) = 0;
    virtual void fetchSend(HttpRid rid, Reply<HttpFetchResponse> done) = 0;
    // The next chunk followed by a flag byte 0, or just the byte 1 once the body has ended.
    virtual void fetchReadBody(HttpRid bodyRid, Reply<QByteArray> done) = 0;
    // Abandons a request in any phase; a pending send answers "Request cancelled".
    virtual HostResult<void> fetchCancel(HttpRid rid) = 0;
    // Abandons the rest of a body; a pending read answers "Request cancelled".
    virtual HostResult<void> fetchCancelBody(HttpRid bodyRid) = 0;
};

// The HTTP service over QNetworkAccessManager, on the thread that owns it. Bodies are pulled:
// the network is read ahead by at most a small buffer, so a caller that stops reading never
// holds more than it asked for.
class NetworkHttpService : public QObject, public HttpService {
public:
    static constexpr int defaultMaxRedirections = 10;
    static constexpr qint64 chunkSize = 64 * 1024;

    explicit NetworkHttpService(QObject* parent = nullptr);
    ~NetworkHttpService() override;

    HostResult<HttpRid> fetch(const HttpClientConfig& config) override;
    void fetchSend(HttpRid rid, Reply<HttpFetchResponse> done) override;
    void fetchReadBody(HttpRid bodyRid, Reply<QByteArray> done) override;
    HostResult<void> fetchCancel(HttpRid rid) override;
    HostResult<void> fetchCancelBody(HttpRid bodyRid) override;

    // Requests still held (sent or not, body not yet ended or abandoned).
    std::size_t openRequests() const { return m_requests.size(); }

private:
    struct Request;

    QNetworkAccessManager* managerFor(const std::optional<QString>& proxy, QString* error);
    void onMetaData(const std::shared_ptr<Request>& r);
    void onReadyRead(const std::shared_ptr<Request>& r);
    void onFinished(const std::shared_ptr<Request>& r);
    void deliverHeaders(const std::shared_ptr<Request>& r);
    void failSend(const std::shared_ptr<Request>& r, const QString& error);
    void serveRead(const std::shared_ptr<Request>& r);
    void drop(std::shared_ptr<Request> r, const QString& pendingError); // by value: it erases the map entries
    template <typename T> void answer(Reply<T> done, HostResult<T> result);

    HttpRid m_nextRid = 1;
    std::map<HttpRid, std::shared_ptr<Request>> m_requests; // by request handle
    std::map<HttpRid, std::shared_ptr<Request>> m_bodies;   // by body handle
    std::map<QString, QNetworkAccessManager*> m_managers;   // by proxy ("" for none)
};

} // namespace pinora
