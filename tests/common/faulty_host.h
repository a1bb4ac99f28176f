#pragma once

// The real host services on temporary folders, with faults a test switches on: files that
// exist but cannot be read, a disk that refuses writes, and a save dialog that answers at once.

#include "host/local_host_services.h"

#include <QDir>

#include <atomic>
#include <mutex>
#include <optional>

namespace pinora::test {

class FaultyHost : public LocalHostServices {
public:
    using LocalHostServices::LocalHostServices;

    // Relative paths (the data folder's own files) whose reads fail as a permission error does.
    void makeUnreadable(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_unreadable << path;
    }
    // Writes inside the data folder fail as on a full disk; picked paths still work.
    std::atomic<bool> diskFull{false};
    std::atomic<int> writesRefused{0};
    // What the save dialog answers; nothing is a cancelled dialog.
    std::optional<QString> savePath;
    int saveDialogs = 0;

    HostResult<QByteArray> readFile(const QString& path, BaseDirectory base = BaseDirectory::AppData) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_unreadable.contains(path))
                return std::unexpected(QStringLiteral("could not read %1: Permission denied")
                                           .arg(QDir(resolveDirectory(base)).filePath(path)));
        }
        return LocalHostServices::readFile(path, base);
    }
    HostResult<void> writeFile(const QString& path, const QByteArray& bytes,
                               BaseDirectory base = BaseDirectory::AppData) override
    {
        if (diskFull && QDir::isRelativePath(path)) {
            ++writesRefused;
            return std::unexpected(QStringLiteral("could not write %1: No space left on device")
                                       .arg(QDir(resolveDirectory(base)).filePath(path)));
        }
        return LocalHostServices::writeFile(path, bytes, base);
    }
    std::optional<QString> saveDialog(const SaveDialogOptions&) override
    {
        ++saveDialogs;
        if (savePath)
            grantPath(*savePath);
        return savePath;
    }

private:
    std::mutex m_mutex;
    QStringList m_unreadable;
};

} // namespace pinora::test
