#pragma once

#include "host/host_services.h"

#include <QString>

#include <functional>
#include <optional>

namespace pinora {

// A release the updater found for this platform, as the manifest lists it.
struct AvailableUpdate {
    QString version;
    QString notes;
    QString date;
    QString target;    // the platform entry, e.g. "linux-x86_64"
    QString url;       // the release archive
    QString signature; // its minisign signature
};

// Progress of one download: Started carries the total length (0 when unknown), each
// Progress the length of the chunk just received.
struct UpdateDownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    qint64 length = 0;
};

// The host's updater: reads the release manifest, downloads the release for this platform,
// checks its signature against the configured public key and only then installs it. Answers
// always arrive from the event loop, each callback once.
class UpdaterService {
public:
    using CheckReply = std::function<void(HostResult<std::optional<AvailableUpdate>>)>;
    using ProgressHandler = std::function<void(const UpdateDownloadEvent&)>;
    using DoneReply = std::function<void(HostResult<void>)>;

    virtual ~UpdaterService() = default;

    // A release newer than the running version, nullopt when there is none.
    virtual void check(int timeoutMs, CheckReply done) = 0;
    virtual void downloadAndInstall(const AvailableUpdate& update, ProgressHandler progress,
                                    DoneReply done) = 0;
    // Lets go of whatever the last check or download still holds; a pending call answers
    // with an error.
    virtual void close() = 0;
};

} // namespace pinora
