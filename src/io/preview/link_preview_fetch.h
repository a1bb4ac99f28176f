#pragma once

#include "document/records.h"
#include "io/preview/fetch_with_limits.h"
#include "io/preview/preview_errors.h"

#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace pinora {

class AssetStore;

// A LinkPreview, nullopt when the page has none (refused), or a PreviewFetchError when
// nothing could be learnt yet.
using LinkPreviewResult = std::expected<std::optional<LinkPreview>, PreviewFetchError>;

// Fetches a page's metadata, then its preview picture (1280 px) and site icon (64 px) at
// the same time, storing both as assets.
void fetchLinkPreview(const PreviewNetwork& network, AssetStore& assets, const QString& address,
                      std::function<void(LinkPreviewResult)> done);

// Deletes a preview's picture and icon (those it has).
void releasePreviewAssets(AssetStore& assets, const LinkPreview& preview);

} // namespace pinora
