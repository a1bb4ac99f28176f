/*
 * Builds a link preview in two stages. First, fetchPageMetadata reads the page's text metadata.
 * Then the page's image and favicon addresses, where present, go to fetchPreviewPicture in
 * parallel, and the results are stored as assets. A shared Gathering record holds the page data,
 * both stored pictures and the caller's callback. Each picture fetch, or each skip for an absent
 * address, counts down its waiting field, and the call that reaches zero assembles the LinkPreview
 * and calls done. releasePreviewAssets releases the asset ids such a preview holds.
 */
#include "io/preview/link_preview_fetch.h"

#include "document/node_factory.h"
#include "io/preview/page_fetch.h"
#include "io/preview/preview_picture.h"
#include "persistence/asset_store.h"

namespace pinora {

void fetchLinkPreview(const PreviewNetwork& network, AssetStore& assets, const QString& address,
                      std::function<void(LinkPreviewResult)> done)
{
    fetchPageMetadata(network, address,
                      [network, &assets, done = std::move(done)](PageMetadataResult page) mutable {
                          // An UnfurlError becomes a successful empty result, so the caller learns
                          // the page has no preview rather than that fetching failed. Any other
                          // failure is read as a TransportError and becomes a PreviewFetchError
                          // carrying its message, or a generic message when that one is empty.
                          if (!page) {
                              if (std::holds_alternative<UnfurlError>(page.error())) {
                                  done(std::optional<LinkPreview>());
                                  return;
                              }
                              const QString message = std::get<TransportError>(page.error()).message;
                              done(std::unexpected(PreviewFetchError{
                                  message.isEmpty() ? QStringLiteral("Could not fetch the page") : message}));
                              return;
                          }

                          // Shared by both picture callbacks; waiting starts at 2, one count for
                          // the picture slot and one for the icon slot.
                          struct Gathering {
                              PageMetadata page;
                              std::optional<StoredPicture> picture;
                              std::optional<StoredPicture> icon;
                              int waiting = 2;
                              std::function<void(LinkPreviewResult)> done;

                              // Called once per slot, whether its picture was fetched or skipped,
                              // so only the second call (waiting 2 to 1, then 1 to 0) builds the
                              // preview and done runs once. A slot left nullopt just leaves that
                              // asset id unset; fetchedAt is taken when both have arrived.
                              void arrived()
                              {
                                  if (--waiting > 0)
                                      return;
                                  LinkPreview preview;
                                  preview.title = page.title;
                                  preview.description = page.description;
                                  preview.siteName = page.siteName;
                                  preview.kind = page.kind;
                                  if (picture) {
                                      preview.imageAssetId = picture->assetId;
                                      preview.imageWidth = picture->width;
                                      preview.imageHeight = picture->height;
                                  }
                                  if (icon)
                                      preview.faviconAssetId = icon->assetId;
                                  preview.fetchedAt = nowTimestamp();
                                  done(std::optional<LinkPreview>(std::move(preview)));
                              }
                          };
                          // Held by shared_ptr because the picture callbacks may run after this
                          // lambda returns; each pending callback keeps its own copy of the
                          // pointer.
                          auto gathering = std::make_shared<Gathering>();
                          gathering->page = std::move(*page);
                          gathering->done = std::move(done);

                          // Captures by reference only for the two calls below; the
                          // pointer-to-member slot picks the Gathering field the result lands in,
                          // so one helper serves picture and icon.
                          auto fetchOrSkip = [&](const std::optional<QString>& pictureAddress, int side,
                                                 std::optional<StoredPicture> Gathering::*slot) {
                              // No address counts as arrived at once; when neither address exists
                              // the second skip completes the preview before this callback
                              // returns.
                              if (!pictureAddress) {
                                  gathering->arrived();
                                  return;
                              }
                              fetchPreviewPicture(network, assets, *pictureAddress, side,
                                                  [gathering, slot](std::optional<StoredPicture> stored) {
                                                      (*gathering).*slot = std::move(stored);
                                                      gathering->arrived();
                                                  });
                          };
                          const auto image = gathering->page.image;
                          const auto favicon = gathering->page.favicon;
                          // The main picture and the site icon are requested at different sides,
                          // previewPictureSide and siteIconSide.
                          fetchOrSkip(image, previewPictureSide, &Gathering::picture);
                          fetchOrSkip(favicon, siteIconSide, &Gathering::icon);
                      });
}

void releasePreviewAssets(AssetStore& assets, const LinkPreview& preview)
{
    // Collects at most two ids and releases them in one call; a preview with neither asset makes
    // no call, and the result of release is discarded.
    QStringList ids;
    if (preview.imageAssetId)
        ids.append(*preview.imageAssetId);
    if (preview.faviconAssetId)
        ids.append(*preview.faviconAssetId);
    if (!ids.isEmpty())
        (void)assets.release(ids); // a failure is logged by the store
}

} // namespace pinora
