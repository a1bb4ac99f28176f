#pragma once

// A loopback web for preview tests: the test server reached through the HTTP service's
// proxy setting, and a resolver that gives the server's public-looking names addresses.

#include "common/test_util.h"
#include "host/http_service.h"
#include "host/http_test_server.h"
#include "io/preview/fetch_with_limits.h"

#include <QHostAddress>

#include <gtest/gtest.h>

#include <map>

namespace pinora::test {

struct PreviewFixture {
    HttpTestServer server;
    NetworkHttpService http;
    // Names the resolver knows; literal addresses resolve to themselves.
    std::map<QString, QList<QHostAddress>> names = {
        {"news.example", {QHostAddress("93.184.216.34")}},
        {"img.example", {QHostAddress("93.184.216.35")}},
        {"fcbank.example", {QHostAddress("2606:4700::6810:1")}},
        {"sneaky.example", {QHostAddress("127.0.0.1")}},
        {"mixed.example", {QHostAddress("93.184.216.36"), QHostAddress("192.168.1.20")}},
    };
    QStringList resolved;
    std::chrono::milliseconds timeLimit = requestTimeLimit;

    PreviewNetwork network()
    {
        PreviewNetwork n;
        n.http = &http;
        n.proxy = server.proxyUrl();
        n.timeLimit = timeLimit;
        n.resolver = [this](const QString& host, std::function<void(ResolvedAddresses)> done) {
            resolved << host;
            QList<QHostAddress> addresses;
            if (const QHostAddress literal(host); !literal.isNull())
                addresses = {literal};
            else if (auto it = names.find(host); it != names.end())
                addresses = it->second;
            QMetaObject::invokeMethod(
                &server,
                [done, addresses] {
                    if (addresses.isEmpty())
                        done(std::unexpected(QStringLiteral("Host not found")));
                    else
                        done(addresses);
                },
                Qt::QueuedConnection);
        };
        return n;
    }
};

// Runs an asynchronous call to its answer; nullopt when none came in time.
template <typename T>
std::optional<T> awaitResult(const std::function<void(std::function<void(T)>)>& call, int timeoutMs = 15000)
{
    std::optional<T> out;
    call([&](T value) { out = std::move(value); });
    waitUntil([&] { return out.has_value(); }, timeoutMs);
    return out;
}

} // namespace pinora::test
