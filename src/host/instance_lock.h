#pragma once

#include <QString>

#include <expected>
#include <memory>

class QLockFile;

namespace pinora {

// One Pinora per data folder: held for the life of the process.
class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(InstanceLock&&) noexcept;
    InstanceLock& operator=(InstanceLock&&) noexcept;

    // Takes the lock in dataFolder (creating the folder if needed). Fails with a message for
    // the user when another running Pinora holds it.
    static std::expected<InstanceLock, QString> acquire(const QString& dataFolder);

    static QString lockFileName();

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace pinora
