#include "support/log.h"

#include <QDebug>

#include <mutex>

namespace pinora::log {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

Sink& sinkSlot()
{
    static Sink s;
    return s;
}

void emitLine(Level level, const QString& line)
{
    std::lock_guard lock(sinkMutex());
    if (sinkSlot()) {
        sinkSlot()(level, line);
        return;
    }
    if (level == Level::Error)
        qCritical().noquote() << line;
    else
        qWarning().noquote() << line;
}

} // namespace

QString format(const QString& message, const QString& detail)
{
    QString line = QStringLiteral("[pinora] ") + message;
    if (!detail.isEmpty())
        line += QLatin1Char(' ') + detail;
    return line;
}

void warning(const QString& message, const QString& detail)
{
    emitLine(Level::Warning, format(message, detail));
}

void error(const QString& message, const QString& detail)
{
    emitLine(Level::Error, format(message, detail));
}

void setSink(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

} // namespace pinora::log
