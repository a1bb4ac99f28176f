#include "io/preview/fetch_with_limits.h"

#include "io/preview/local_address.h"
#include "io/preview/web_address.h"

#include <QTimer>

#include <zlib.h>

#include <cstring>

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

// Inflates a gzip or zlib body (told apart by its header; raw deflate, which some servers send
// for "deflate", is tried when the header fits neither) chunk by chunk into at most `room` bytes.
class Inflater {
public:
    Inflater() { init(15 + 32); }
    ~Inflater() { inflateEnd(&m_z); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Appends what input inflates to, up to room bytes; an error for data that is not compressed.
    std::expected<void, QString> inflate(const QByteArray& input, QByteArray& out, qint64 room)
    {
        if (m_ended)
            return {};
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        m_z.avail_in = uInt(input.size());
        char buffer[65536];
        while (m_z.avail_in > 0 && room > 0) {
            const uInt given = uInt(std::min<qint64>(sizeof buffer, room));
            m_z.next_out = reinterpret_cast<Bytef*>(buffer);
            m_z.avail_out = given;
            int rc = ::inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_DATA_ERROR && !m_started && !m_raw) {
                // Not gzip or zlib: read the same bytes again as raw deflate.
                inflateEnd(&m_z);
                init(-15);
                m_raw = true;
                m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
                m_z.avail_in = uInt(input.size());
                continue;
            }
            const uInt produced = given - m_z.avail_out;
            m_started = m_started || produced > 0;
            out.append(buffer, produced);
            room -= produced;
            if (rc == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced == 0))
                return std::unexpected(QStringLiteral("The compressed body is damaged"));
            if (rc == Z_BUF_ERROR)
                break;
        }
        return {};
    }

private:
    void init(int windowBits)
    {
        std::memset(&m_z, 0, sizeof m_z);
        inflateInit2(&m_z, windowBits);
    }

    z_stream m_z;
    bool m_started = false;
    bool m_raw = false;
    bool m_ended = false;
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
                          {QStringLiteral("Accept-Language"), previewAcceptLanguage},
                          {QStringLiteral("Accept-Encoding"), previewAcceptEncoding}};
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
                  std::function<void(std::expected<QByteArray, QString>)> done,
                  const QString& contentEncoding)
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
        std::unique_ptr<Inflater> inflater;
    };
    auto reading = std::make_shared<Reading>(Reading{std::move(body), limit, {}, std::move(done), {}, {}});
    const QString encoding = contentEncoding.trimmed().toLower();
    if (encoding == QLatin1String("gzip") || encoding == QLatin1String("x-gzip") ||
        encoding == QLatin1String("deflate"))
        reading->inflater = std::make_unique<Inflater>();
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
            if (r->inflater) {
                if (auto inflated = r->inflater->inflate(**chunk, r->bytes, r->limit - r->bytes.size());
                    !inflated) {
                    r->body->stop();
                    r->done(std::unexpected(inflated.error()));
                    r->next = nullptr;
                    return;
                }
            } else {
                // Grow by doubling, but never past the limit plus this chunk.
                const qsizetype needed = r->bytes.size() + (*chunk)->size();
                if (needed > r->bytes.capacity())
                    r->bytes.reserve(std::min<qsizetype>(
                        r->limit + (*chunk)->size(), std::max<qsizetype>(needed, 2 * r->bytes.capacity())));
                r->bytes.append(**chunk);
            }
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
