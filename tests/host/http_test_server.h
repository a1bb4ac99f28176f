#pragma once

// A small HTTP/1.1 server on the loopback interface for tests. It answers both ordinary
// requests and proxy requests (absolute addresses), so tests can reach it under
// public-looking names through a client's proxy setting.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace pinora::test {

struct ServedRequest {
    QByteArray method;
    QString host;   // from the absolute address or the Host header, lower case
    QString target; // path and query
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

// How to answer one request.
struct Answer {
    int status = 200;
    QByteArray reason = "OK";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool contentLength = true; // false: the body ends when the connection closes
    bool silent = false;       // never answer at all
    // A body that keeps coming: `drip` bytes every `dripMs`, for ever or `dripCount` times.
    QByteArray drip;
    int dripMs = 0;
    int dripCount = -1;

    static Answer withStatus(int code, QByteArray reason, QByteArray body = {},
                             QByteArray type = "text/plain")
    {
        Answer a;
        a.status = code;
        a.reason = std::move(reason);
        if (!type.isEmpty())
            a.headers = {{"Content-Type", std::move(type)}};
        a.body = std::move(body);
        return a;
    }
    static Answer page(QByteArray html, QByteArray type = "text/html; charset=utf-8")
    {
        Answer a;
        a.headers = {{"Content-Type", std::move(type)}};
        a.body = std::move(html);
        return a;
    }
    static Answer redirect(QByteArray location, int status = 302)
    {
        Answer a;
        a.status = status;
        a.reason = "Found";
        a.headers = {{"Location", std::move(location)}};
        return a;
    }
};

class HttpTestServer : public QObject {
public:
    using Route = std::function<Answer(const ServedRequest&)>;

    HttpTestServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    ~HttpTestServer() override
    {
        // The sockets die with m_server, before this object's own connections are cut.
        for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
            QObject::disconnect(socket, nullptr, this, nullptr);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString proxyUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Answers requests for `host` (any host when empty) and `target` (path and query).
    void route(const QString& host, const QString& target, Answer answer)
    {
        m_routes[{host, target}] = [answer](const ServedRequest&) { return answer; };
    }
    void route(const QString& host, const QString& target, Route route)
    {
        m_routes[{host, target}] = std::move(route);
    }

    const QList<ServedRequest>& requests() const { return m_requests; }
    bool served(const QString& host, const QString& target) const
    {
        for (const auto& r : m_requests)
            if (r.host == host && r.target == target)
                return true;
        return false;
    }
    // Whether the client went away before the answer to `target` was complete.
    bool abandoned(const QString& target) const { return m_abandoned.contains(target); }

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool answered = false;
        bool complete = false;
        QString target;
    };

    void accept(QTcpSocket* socket)
    {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, c] { onData(c); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            if (c->answered && !c->complete)
                m_abandoned.append(c->target);
            c->socket->deleteLater();
        });
    }

    void onData(const std::shared_ptr<Connection>& c)
    {
        if (c->answered)
            return;
        c->buffer += c->socket->readAll();
        const qsizetype headerEnd = c->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        ServedRequest r;
        const QList<QByteArray> lines = c->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        r.method = requestLine.value(0);
        QByteArray target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                r.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = r.header("Content-Length").toLongLong();
        if (c->buffer.size() < headerEnd + 4 + length)
            return;
        r.body = c->buffer.mid(headerEnd + 4, length);
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const QUrl url(QString::fromLatin1(target));
            r.host = url.host().toLower();
            target = url.path(QUrl::FullyEncoded).toLatin1();
            if (target.isEmpty())
                target = "/";
            if (url.hasQuery())
                target += "?" + url.query(QUrl::FullyEncoded).toLatin1();
        } else {
            r.host = QString::fromLatin1(r.header("Host")).section(QLatin1Char(':'), 0, 0).toLower();
        }
        r.target = QString::fromLatin1(target);
        c->answered = true;
        c->target = r.target;
        m_requests.append(r);

        Answer answer;
        if (auto it = m_routes.find({r.host, r.target}); it != m_routes.end())
            answer = it->second(r);
        else if (auto any = m_routes.find({QString(), r.target}); any != m_routes.end())
            answer = any->second(r);
        else if (auto path = m_routes.find({QString(), r.target.section(QLatin1Char('?'), 0, 0)});
                 path != m_routes.end())
            answer = path->second(r); // a route without a query answers any query
        else
            answer = Answer::withStatus(404, "Not Found", "not here");
        respond(c, answer);
    }

    void respond(const std::shared_ptr<Connection>& c, const Answer& a)
    {
        if (a.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + a.reason + "\r\n";
        for (const auto& [n, v] : a.headers)
            head += n + ": " + v + "\r\n";
        const bool dripping = !a.drip.isEmpty();
        if (a.contentLength && !dripping)
            head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        c->socket->write(head);
        c->socket->write(a.body);
        if (!dripping) {
            c->complete = true;
            c->socket->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(c->socket);
        auto left = std::make_shared<int>(a.dripCount);
        QObject::connect(timer, &QTimer::timeout, c->socket, [c, timer, left, drip = a.drip] {
            if (*left == 0) {
                timer->stop();
                c->complete = true;
                c->socket->disconnectFromHost();
                return;
            }
            // Keep the socket's own buffer small so an abandoned body is noticed.
            if (c->socket->bytesToWrite() >= 4 * drip.size())
                return;
            c->socket->write(drip);
            if (*left > 0)
                --*left;
        });
        timer->start(a.dripMs);
    }

    QTcpServer m_server;
    std::map<std::pair<QString, QString>, Route> m_routes;
    QList<ServedRequest> m_requests;
    QStringList m_abandoned;
};

} // namespace pinora::test
