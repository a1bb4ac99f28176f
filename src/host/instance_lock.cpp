#include "host/instance_lock.h"

#include <QDir>
#include <QLockFile>

namespace pinora {

InstanceLock::InstanceLock(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}
InstanceLock::~InstanceLock() = default;
InstanceLock::InstanceLock(InstanceLock&&) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&&) noexcept = default;

QString InstanceLock::lockFileName()
{
    return QStringLiteral(".pinora.lock");
}

std::expected<InstanceLock, QString> InstanceLock::acquire(const QString& dataFolder)
{
    if (!QDir().mkpath(dataFolder))
        return std::unexpected(QStringLiteral("Pinora cannot use its data folder %1.").arg(dataFolder));
    auto lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(lockFileName()));
    // A lock left by a crashed Pinora is recognised by its dead process and taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return InstanceLock(std::move(lock));
    if (lock->error() == QLockFile::LockFailedError)
        return std::unexpected(
            QStringLiteral("Pinora is already running. Switch to its open window; only one "
                           "Pinora at a time can use the data folder %1.")
                .arg(dataFolder));
    return std::unexpected(QStringLiteral("Pinora cannot lock its data folder %1.").arg(dataFolder));
}

} // namespace pinora
