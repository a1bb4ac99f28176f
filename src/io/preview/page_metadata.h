#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace pinora {

inline constexpr int titleLimit = 200;
inline constexpr int descriptionLimit = 600;
inline constexpr int siteNameLimit = 80;
inline constexpr int iconRankCap = 128;

// What a page says about itself.
struct PageMetadata {
    QString url; // the page address after redirects
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> siteName;
    std::optional<QString> image;          // absolute http(s) address
    std::optional<QString> favicon;        // absolute http(s) address
    QString kind = QStringLiteral("page"); // "page" or "video"
    bool operator==(const PageMetadata&) const = default;
};

// Attributes of one start tag, names lower-cased, values entity-decoded; a later duplicate
// replaces an earlier one.
using TagAttributes = std::vector<std::pair<QString, QString>>;

// Reads the metadata of a page's HTML. `pageUrl` is the address it was fetched from.
PageMetadata parsePageMetadata(QStringView html, const QUrl& pageUrl);

// The attributes of a start tag's text, e.g. `<meta name="x" content='y'>`.
TagAttributes readTagAttributes(QStringView tag);

// Decodes &amp; &lt; &gt; &quot; &apos; (any case), &nbsp; (as a plain space) and numeric
// references; anything else stays as written.
QString decodeEntities(QStringView text);

// Collapses white space, trims, and cuts to `limit` characters ending in "…"; nullopt
// when nothing is left.
std::optional<QString> cleanText(const std::optional<QString>& text, int limit);

} // namespace pinora
