#pragma once

#include "host/host_services.h"

#include <QUrl>

#include <map>

#include <functional>
#include <mutex>
#include <set>

namespace pinora {

// The host's services on this machine: real files, the system's URL and file handlers,
// the native save dialog and process restart.
class LocalHostServices : public HostServices {
public:
    // Hands a URL (or a file URL) to the system. Replaceable so a test can see what would open.
    using Launcher = std::function<bool(const QUrl&)>;

    // Per-user directories come from the system's standard locations joined with the app
    // identifier; `roots` overrides any of them (a test's temporary folders).
    explicit LocalHostServices(std::map<BaseDirectory, QString> roots = {}, Launcher launcher = {});

    HostResult<bool> exists(const QString& path, BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<void> mkdir(const QString& path, bool recursive,
                           BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<QByteArray> readFile(const QString& path,
                                    BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<QString> readTextFile(const QString& path,
                                     BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<void> writeFile(const QString& path, const QByteArray& bytes,
                               BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<void> writeTextFile(const QString& path, const QString& text,
                                   BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<void> rename(const QString& from, const QString& to,
                            BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<void> remove(const QString& path, BaseDirectory base = BaseDirectory::AppData) override;
    HostResult<std::vector<DirEntry>> readDir(const QString& path,
                                              BaseDirectory base = BaseDirectory::AppData) override;

    QString resolveDirectory(BaseDirectory base) const override;

    HostResult<void> openUrl(const QString& url) override;
    HostResult<void> openPath(const QString& path) override;

    std::optional<QString> saveDialog(const SaveDialogOptions& options) override;

    HostResult<void> restart() override;
    HostResult<void> exit(int code) override;
    bool restartRequested() const { return m_restartRequested; }

    QString appVersion() const override;

    // Grants one absolute path to the file service, as a pick in the save dialog does.
    void grantPath(const QString& absolutePath);

    // The absolute, symlink-free form of path (resolved against base) if the scope allows
    // it; a refusal otherwise.
    HostResult<QString> checkedPath(const QString& path, BaseDirectory base) const;

private:
    QString root(BaseDirectory base) const;

    std::map<BaseDirectory, QString> m_roots;
    Launcher m_launcher;
    mutable std::mutex m_grantMutex;
    std::set<QString> m_granted;
    bool m_restartRequested = false;
};

// The standard location of a per-user directory for this app on this system.
QString standardDirectory(BaseDirectory base);

// An absolute path with every existing part's symlinks resolved and "." and ".." removed;
// the part that does not exist yet is appended as written.
QString resolvedPath(const QString& absolutePath);

} // namespace pinora
