#include "host/http_service.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace pinora {

namespace {

const QString cancelledText = QStringLiteral("Request cancelled");

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors that mean no (complete) HTTP exchange took place, as opposed to the codes Qt also
// raises for an ordinary 4xx or 5xx answer.
bool isTransportError(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

struct NetworkHttpService::Request {
    HttpRid rid = 0;
    HttpRid bodyRid = 0;
    HttpClientConfig config;
    QUrl url;
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    QTimer* connectTimer = nullptr;
    Reply<HttpFetchResponse> sendDone;
    Reply<QByteArray> readDone;
    bool sent = false;
    bool followsRedirects = true;
    bool headersDelivered = false;
    bool finished = false;
    QString bodyError;
};

NetworkHttpService::NetworkHttpService(QObject* parent) : QObject(parent) {}

NetworkHttpService::~NetworkHttpService()
{
    const auto requests = m_requests;
    for (const auto& [rid, r] : requests)
        drop(r, {});
}

template <typename T> void NetworkHttpService::answer(Reply<T> done, HostResult<T> result)
{
    if (!done)
        return;
    QMetaObject::invokeMethod(
        this, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
        Qt::QueuedConnection);
}

QNetworkAccessManager* NetworkHttpService::managerFor(const std::optional<QString>& proxy, QString* error)
{
    const QString key = proxy.value_or(QString());
    if (auto it = m_managers.find(key); it != m_managers.end())
        return it->second;

    QNetworkProxy networkProxy(QNetworkProxy::NoProxy);
    if (proxy) {
        const QUrl url(*proxy, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
        if (scheme == QLatin1String("http"))
            type = QNetworkProxy::HttpProxy;
        else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
            type = QNetworkProxy::Socks5Proxy;
        if (!url.isValid() || url.host().isEmpty() || type == QNetworkProxy::DefaultProxy) {
            *error = QStringLiteral("Invalid proxy: ") + *proxy;
            return nullptr;
        }
        networkProxy =
            QNetworkProxy(type, url.host(), quint16(url.port(type == QNetworkProxy::HttpProxy ? 80 : 1080)),
                          url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
    }
    auto* manager = new QNetworkAccessManager(this);
    if (proxy)
        manager->setProxy(networkProxy);
    m_managers.emplace(key, manager);
    return manager;
}

HostResult<HttpRid> NetworkHttpService::fetch(const HttpClientConfig& config)
{
    const QUrl url(config.url, QUrl::StrictMode);
    if (!isWebUrl(url))
        return std::unexpected(QStringLiteral("url not allowed on the configured scope: ") + config.url);
    QString error;
    QNetworkAccessManager* manager = managerFor(config.proxy, &error);
    if (!manager)
        return std::unexpected(error);

    auto r = std::make_shared<Request>();
    r->rid = m_nextRid++;
    r->config = config;
    if (r->config.method.isEmpty())
        r->config.method = QStringLiteral("GET");
    r->url = url;
    r->manager = manager;
    m_requests.emplace(r->rid, r);
    return r->rid;
}

void NetworkHttpService::fetchSend(HttpRid rid, Reply<HttpFetchResponse> done)
{
    const auto it = m_requests.find(rid);
    if (it == m_requests.end() || it->second->sent) {
        answer(std::move(done),
               HostResult<HttpFetchResponse>(std::unexpected(QStringLiteral("Request not found"))));
        return;
    }
    const std::shared_ptr<Request> r = it->second;
    r->sent = true;
    r->sendDone = std::move(done);

    QNetworkRequest request(r->url);
    for (const auto& [name, value] : r->config.headers)
        request.setRawHeader(name.toLatin1(), value.toUtf8());
    const int maxRedirections = r->config.maxRedirections.value_or(defaultMaxRedirections);
    r->followsRedirects = maxRedirections > 0;
    if (r->followsRedirects) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(maxRedirections);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }

    const QByteArray method = r->config.method.toUpper().toLatin1();
    if (method == "GET" && !r->config.data)
        r->reply = r->manager->get(request);
    else
        r->reply = r->manager->sendCustomRequest(request, method, r->config.data.value_or(QByteArray()));
    // Pull, not push: the network is read ahead only this far until the caller asks again.
    r->reply->setReadBufferSize(4 * chunkSize);

    const std::weak_ptr<Request> weak = r;
    auto with = [this, weak](void (NetworkHttpService::*handler)(const std::shared_ptr<Request>&)) {
        return [this, weak, handler] {
            if (auto r = weak.lock())
                (this->*handler)(r);
        };
    };
    connect(r->reply, &QNetworkReply::metaDataChanged, this, with(&NetworkHttpService::onMetaData));
    connect(r->reply, &QNetworkReply::readyRead, this, with(&NetworkHttpService::onReadyRead));
    connect(r->reply, &QNetworkReply::finished, this, with(&NetworkHttpService::onFinished));

    if (r->config.connectTimeout) {
        r->connectTimer = new QTimer(this);
        r->connectTimer->setSingleShot(true);
        r->connectTimer->setInterval(std::max(0, *r->config.connectTimeout));
        connect(r->connectTimer, &QTimer::timeout, this, [this, weak] {
            if (auto r = weak.lock())
                failSend(r, QStringLiteral("Connection timed out"));
        });
        // Each redirect hop may open a new connection and gets the same allowance.
        connect(r->reply, &QNetworkReply::redirected, r->connectTimer, qOverload<>(&QTimer::start));
        connect(r->reply, &QNetworkReply::requestSent, r->connectTimer, &QTimer::stop);
        r->connectTimer->start();
    }
}

void NetworkHttpService::onMetaData(const std::shared_ptr<Request>& r)
{
    if (r->headersDelivered)
        return;
    const QVariant status = r->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    // Qt reports each hop's headers; a redirect it is about to follow is not the answer.
    if (r->followsRedirects && isRedirectStatus(status.toInt()) && r->reply->hasRawHeader("Location"))
        return;
    deliverHeaders(r);
}

void NetworkHttpService::onReadyRead(const std::shared_ptr<Request>& r)
{
    if (!r->headersDelivered) {
        if (!r->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        deliverHeaders(r);
    }
    serveRead(r);
}

void NetworkHttpService::onFinished(const std::shared_ptr<Request>& r)
{
    r->finished = true;
    if (r->connectTimer)
        r->connectTimer->stop();
    const QNetworkReply::NetworkError error = r->reply->error();
    if (!r->headersDelivered) {
        const bool answered = r->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (!answered || isTransportError(error)) {
            const QString text = r->reply->errorString();
            failSend(r, text.isEmpty() ? QStringLiteral("Request failed") : text);
            return;
        }
        deliverHeaders(r);
    } else if (isTransportError(error)) {
        r->bodyError = r->reply->errorString();
    }
    serveRead(r);
}

void NetworkHttpService::deliverHeaders(const std::shared_ptr<Request>& r)
{
    r->headersDelivered = true;
    if (r->connectTimer)
        r->connectTimer->stop();
    HttpFetchResponse response;
    response.status = r->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.statusText =
        QString::fromLatin1(r->reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    response.url = r->reply->url().toString(QUrl::FullyEncoded);
    for (const auto& [name, value] : r->reply->rawHeaderPairs())
        response.headers.emplace_back(QString::fromLatin1(name), QString::fromLatin1(value));
    r->bodyRid = m_nextRid++;
    response.rid = r->bodyRid;
    m_bodies.emplace(r->bodyRid, r);
    answer(std::exchange(r->sendDone, nullptr), HostResult<HttpFetchResponse>(std::move(response)));
}

void NetworkHttpService::failSend(const std::shared_ptr<Request>& r, const QString& error)
{
    answer(std::exchange(r->sendDone, nullptr), HostResult<HttpFetchResponse>(std::unexpected(error)));
    drop(r, error);
}

void NetworkHttpService::serveRead(const std::shared_ptr<Request>& r)
{
    if (!r->readDone)
        return;
    if (r->reply->bytesAvailable() > 0) {
        QByteArray chunk = r->reply->read(std::min(r->reply->bytesAvailable(), chunkSize));
        chunk.append('\0');
        answer(std::exchange(r->readDone, nullptr), HostResult<QByteArray>(std::move(chunk)));
        return;
    }
    if (!r->finished)
        return;
    if (!r->bodyError.isEmpty())
        answer(std::exchange(r->readDone, nullptr), HostResult<QByteArray>(std::unexpected(r->bodyError)));
    else
        answer(std::exchange(r->readDone, nullptr), HostResult<QByteArray>(QByteArray(1, '\1')));
    drop(r, {});
}

void NetworkHttpService::fetchReadBody(HttpRid bodyRid, Reply<QByteArray> done)
{
    const auto it = m_bodies.find(bodyRid);
    if (it == m_bodies.end() || it->second->readDone) {
        answer(std::move(done), HostResult<QByteArray>(std::unexpected(QStringLiteral("Body not found"))));
        return;
    }
    it->second->readDone = std::move(done);
    serveRead(it->second);
}

void NetworkHttpService::drop(std::shared_ptr<Request> r, const QString& pendingError)
{
    m_requests.erase(r->rid);
    if (r->bodyRid)
        m_bodies.erase(r->bodyRid);
    if (r->reply) {
        disconnect(r->reply, nullptr, this, nullptr);
        if (!r->reply->isFinished())
            r->reply->abort();
        r->reply->deleteLater();
        r->reply = nullptr;
    }
    if (r->connectTimer) {
        r->connectTimer->stop();
        r->connectTimer->deleteLater();
        r->connectTimer = nullptr;
    }
    if (!pendingError.isEmpty()) {
        answer(std::exchange(r->sendDone, nullptr),
               HostResult<HttpFetchResponse>(std::unexpected(pendingError)));
        answer(std::exchange(r->readDone, nullptr), HostResult<QByteArray>(std::unexpected(pendingError)));
    }
}

HostResult<void> NetworkHttpService::fetchCancel(HttpRid rid)
{
    const auto it = m_requests.find(rid);
    if (it == m_requests.end())
        return std::unexpected(QStringLiteral("Request not found"));
    drop(it->second, cancelledText);
    return {};
}

HostResult<void> NetworkHttpService::fetchCancelBody(HttpRid bodyRid)
{
    const auto it = m_bodies.find(bodyRid);
    if (it == m_bodies.end())
        return std::unexpected(QStringLiteral("Body not found"));
    drop(it->second, cancelledText);
    return {};
}

} // namespace pinora
