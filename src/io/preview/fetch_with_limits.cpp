#include "io/preview/fetch_with_limits.h"

#include "io/preview/local_address.h"
#include "io/preview/web_address.h"

#include <QTimer>

namespace pinora {

namespace {

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Deadline {
    explicit Deadline(std::chrono::milliseconds limit, CancelToken token)
    {
        timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [token]() mutable { token.cancel(); });
        timer->start(limit);
    }
    ~Deadline()
    {
        timer->stop();
        timer->deleteLater(); // it may be the one whose time-out is running now
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    QTimer* timer;
};

class LimitedFetch : public std::enable_shared_from_this<LimitedFetch> {
public:
    LimitedFetch(const PreviewNetwork& network, QString accept, std::function<void(LimitedResult)> done)
        : m_network(network), m_accept(std::move(accept)), m_done(std::move(done))
    {
        if (!m_network.resolver)
            m_network.resolver = systemResolver();
    }

    void start(const QUrl& url)
    {
        m_deadline = std::make_shared<Deadline>(m_network.timeLimit, m_cancel);
        hop(url, maxRedirectHops);
    }

private:
    void finish(LimitedResult result)
    {
        if (auto done = std::exchange(m_done, nullptr))
            done(std::move(result));
    }

    void hop(const QUrl& url, int redirectsLeft)
    {
        if (isLocalAddress(url.host())) {
            finish(std::unexpected(localAddressRefusal()));
            return;
        }
        // Resolve first: a public-looking name may stand for an address on this network.
        const auto self = shared_from_this();
        const int listener = m_cancel.onCancel(
            [self] { self->finish(std::unexpected(TransportError{QStringLiteral("Request cancelled")})); });
        if (!listener) {
            finish(std::unexpected(TransportError{QStringLiteral("Request cancelled")}));
            return;
        }
        m_network.resolver(url.host(), [self, url, redirectsLeft, listener](ResolvedAddresses addresses) {
            self->m_cancel.removeListener(listener);
            if (!self->m_done)
                return;
            if (!addresses) {
                self->finish(std::unexpected(TransportError{addresses.error()}));
                return;
            }
            for (const QHostAddress& address : *addresses) {
                if (isLocalAddress(address)) {
                    self->finish(std::unexpected(localAddressRefusal()));
                    return;
                }
            }
            self->send(url, redirectsLeft);
        });
    }

    void send(const QUrl& url, int redirectsLeft)
    {
        HttpClientConfig config;
        config.method = QStringLiteral("GET");
        config.url = url.toString(QUrl::FullyEncoded);
        config.headers = {{QStringLiteral("User-Agent"), previewUserAgent},
                          {QStringLiteral("Accept"), m_accept},
                          {QStringLiteral("Accept-Language"), previewAcceptLanguage}};
        config.maxRedirections = 0; // followed here, see hop()
        config.proxy = m_network.proxy;
        const auto self = shared_from_this();
        httpFetch(*m_network.http, config, m_cancel, [self, url, redirectsLeft](HttpResult result) {
            if (!result) {
                self->finish(std::unexpected(TransportError{result.error()}));
                return;
            }
            HttpResponse& response = *result;
            const std::optional<QString> location = response.header(u"Location");
            if (isRedirectStatus(response.status) && location) {
                response.body.reset(); // abandons the redirect's own body
                if (redirectsLeft == 0) {
                    self->finish(std::unexpected(TransportError{QStringLiteral("Too many redirects")}));
                    return;
                }
                // Header text comes as Latin-1; browsers read a Location's bytes as UTF-8.
                const auto next = resolveWebAddress(QString::fromUtf8(location->toLatin1()), url);
                if (!next) {
                    self->finish(std::unexpected(UnfurlError{400, QStringLiteral("Invalid url")}));
                    return;
                }
                const auto checked = validateFetchAddress(next->toString(QUrl::FullyEncoded));
                if (!checked) {
                    self->finish(std::unexpected(checked.error()));
                    return;
                }
                self->hop(*checked, redirectsLeft - 1);
                return;
            }
            if (response.status < 200 || response.status > 299) {
                self->finish(std::unexpected(UnfurlError{502, QStringLiteral("The site answered ") +
                                                                  QString::number(response.status)}));
                return;
            }
            if (isLocalAddress(QUrl(response.url).host())) {
                self->finish(std::unexpected(localAddressRefusal()));
                return;
            }
            self->finish(LimitedResponse{std::move(response), self->m_deadline});
        });
    }

    PreviewNetwork m_network;
    QString m_accept;
    std::function<void(LimitedResult)> m_done;
    CancelToken m_cancel;
    std::shared_ptr<Deadline> m_deadline;
};

} // namespace

void fetchWithLimits(const PreviewNetwork& network, const QUrl& url, const QString& accept,
                     std::function<void(LimitedResult)> done)
{
    auto fetch = std::make_shared<LimitedFetch>(network, accept, std::move(done));
    fetch->start(url);
}

void readBodyUpTo(std::shared_ptr<HttpBodyReader> body, qint64 limit,
                  std::function<void(std::expected<QByteArray, QString>)> done)
{
    if (!body) {
        done(QByteArray());
        return;
    }
    struct Reading {
        std::shared_ptr<HttpBodyReader> body;
        qint64 limit;
        QByteArray bytes;
        std::function<void(std::expected<QByteArray, QString>)> done;
        std::function<void()> next;
    };
    auto reading = std::make_shared<Reading>(Reading{std::move(body), limit, {}, std::move(done), {}});
    const std::weak_ptr<Reading> weak = reading;
    reading->next = [weak] {
        const auto r = weak.lock();
        if (!r)
            return;
        r->body->read([r](HttpBodyReader::Chunk chunk) {
            if (!chunk) {
                r->done(std::unexpected(chunk.error()));
                r->next = nullptr;
                return;
            }
            if (!*chunk) {
                r->done(std::move(r->bytes));
                r->next = nullptr;
                return;
            }
            // Grow by doubling, but never past the limit plus this chunk.
            const qsizetype needed = r->bytes.size() + (*chunk)->size();
            if (needed > r->bytes.capacity())
                r->bytes.reserve(std::min<qsizetype>(r->limit + (*chunk)->size(),
                                                     std::max<qsizetype>(needed, 2 * r->bytes.capacity())));
            r->bytes.append(**chunk);
            if (r->bytes.size() >= r->limit) {
                r->body->stop(); // the rest is never read; a failure to abandon it changes nothing
                r->bytes.truncate(r->limit);
                r->done(std::move(r->bytes));
                r->next = nullptr;
                return;
            }
            r->next();
        });
    };
    reading->next();
}

} // namespace pinora
