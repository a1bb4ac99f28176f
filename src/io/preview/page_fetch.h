#pragma once

#include "io/preview/fetch_with_limits.h"
#include "io/preview/page_metadata.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>

namespace pinora {

inline constexpr qsizetype charsetSniffBytes = 4096;

// The page's character set, lower-cased: the charset parameter of its Content-Type, else
// the first charset= in a meta tag of its first 4096 bytes, else "utf-8".
QString pageCharset(const QString& contentType, const QByteArray& body);

// Decodes a page in the named character set; one the decoder does not know reads as UTF-8.
QString decodePage(const QByteArray& body, const QString& charset);

using PageMetadataResult = std::expected<PageMetadata, FetchFailure>;

// Fetches an address and reads its metadata: refused (UnfurlError) for a bad or local
// address, an error status or a response that is not HTML or XML; only the first 2 MiB of
// the page are read.
void fetchPageMetadata(const PreviewNetwork& network, const QString& address,
                       std::function<void(PageMetadataResult)> done);

} // namespace pinora
