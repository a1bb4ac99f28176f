#include "io/preview/host_resolver.h"

#include <QCoreApplication>
#include <QHostInfo>

namespace pinora {

HostResolver systemResolver()
{
    return [](const QString& host, std::function<void(ResolvedAddresses)> done) {
        QHostInfo::lookupHost(
            host, QCoreApplication::instance(), [done = std::move(done)](const QHostInfo& info) {
                if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
                    done(std::unexpected(info.errorString().isEmpty() ? QStringLiteral("Host not found")
                                                                      : info.errorString()));
                else
                    done(info.addresses());
            });
    };
}

} // namespace pinora
