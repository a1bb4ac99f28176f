#pragma once

#include "io/preview/fetch_with_limits.h"

#include <QString>

#include <functional>
#include <optional>

namespace pinora {

class AssetStore;

struct StoredPicture {
    QString assetId;
    int width = 0; // pixel size as stored
    int height = 0;
};

// Fetches a picture and stores it scaled to `largestSide`. Gives nothing for a refused
// picture (bad or local address, error status, not an image, over 15 MiB) and, after
// logging "could not store preview image", for any other failure.
void fetchPreviewPicture(const PreviewNetwork& network, AssetStore& assets, const QString& address,
                         int largestSide, std::function<void(std::optional<StoredPicture>)> done);

} // namespace pinora
