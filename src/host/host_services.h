#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <vector>

namespace pinora {

template <typename T> using HostResult = std::expected<T, QString>;

// The per-user directories the file service may touch.
enum class BaseDirectory { AppData, AppLocalData, AppConfig, AppCache, AppLog };

struct DirEntry {
    QString name;
    bool isFile = false;
    bool isDirectory = false;
    bool isSymlink = false;
};

struct SaveDialogOptions {
    QString title;
    QString defaultPath;          // suggested file name or path
    QString filterName;           // e.g. "ZIP"
    QStringList filterExtensions; // e.g. {"zip"}
};

// The fixed set of services the host offers the rest of the program. Every call is checked
// against the host's permission scopes and refused with an error result outside them, so a
// caller handles a refusal like any other failure. File calls are safe from any thread.
class HostServices {
public:
    virtual ~HostServices() = default;

    // File service. A relative path is resolved against `base`; an absolute path must lie
    // inside one of the app's own directories or be a path the user picked in the save dialog.
    virtual HostResult<bool> exists(const QString& path, BaseDirectory base = BaseDirectory::AppData) = 0;
    virtual HostResult<void> mkdir(const QString& path, bool recursive,
                                   BaseDirectory base = BaseDirectory::AppData) = 0;
    virtual HostResult<QByteArray> readFile(const QString& path,
                                            BaseDirectory base = BaseDirectory::AppData) = 0;
    virtual HostResult<QString> readTextFile(const QString& path,
                                             BaseDirectory base = BaseDirectory::AppData) = 0;
    // Writes are durable: the file's data reaches the disk before the call returns.
    virtual HostResult<void> writeFile(const QString& path, const QByteArray& bytes,
                                       BaseDirectory base = BaseDirectory::AppData) = 0;
    virtual HostResult<void> writeTextFile(const QString& path, const QString& text,
                                           BaseDirectory base = BaseDirectory::AppData) = 0;
    // Replaces `to` atomically and makes the rename itself durable.
    virtual HostResult<void> rename(const QString& from, const QString& to,
                                    BaseDirectory base = BaseDirectory::AppData) = 0;
    virtual HostResult<void> remove(const QString& path, BaseDirectory base = BaseDirectory::AppData) = 0;
    virtual HostResult<std::vector<DirEntry>> readDir(const QString& path,
                                                      BaseDirectory base = BaseDirectory::AppData) = 0;

    // Path service: the absolute path of a per-user directory (AppData is the data folder).
    virtual QString resolveDirectory(BaseDirectory base) const = 0;

    // Opener service: mailto:, tel:, http: and https: URLs; files inside the data folder.
    virtual HostResult<void> openUrl(const QString& url) = 0;
    virtual HostResult<void> openPath(const QString& path) = 0;

    // Dialog service: the native save dialog. A chosen path is granted to the file service.
    virtual std::optional<QString> saveDialog(const SaveDialogOptions& options) = 0;

    // Process service: restart is granted, exit is not.
    virtual HostResult<void> restart() = 0;
    virtual HostResult<void> exit(int code) = 0;

    // App-info service.
    virtual QString appVersion() const = 0;
};

} // namespace pinora
