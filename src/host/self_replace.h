#pragma once

#include "host/host_services.h"

#include <QString>

#include <functional>

namespace pinora {

// Replacing a running install of Pinora that came from the release archive: a folder with
// bin/pinora in it that the user owns. Installs made by the system's package manager are
// theirs to update.
namespace self_replace {

// The install folder above `executableDir` (its bin/ folder), or why Pinora may not replace
// itself there.
HostResult<QString> installRoot(const QString& executableDir);

// Where a fresh release is staged: a new folder beside the install, so renames stay on one
// file system.
HostResult<QString> makeStagingFolder(const QString& installRoot);

// The top folder of an unpacked release (the folder itself or its single subfolder) holding
// an executable bin/pinora.
HostResult<QString> unpackedRelease(const QString& unpackedFolder);

// Swaps the unpacked release in for the install with two renames; the old install is kept
// beside it (see replacedFolder) until the new one has started. Nothing changes on failure.
HostResult<void> swapIn(const QString& releaseFolder, const QString& installRoot);

// Where the previous install waits after a swap.
QString replacedFolder(const QString& installRoot);

// Removes what an earlier update left beside the install: called once the new one runs.
void removeLeftovers(const QString& installRoot);

} // namespace self_replace

} // namespace pinora
