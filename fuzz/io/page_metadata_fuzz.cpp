// libFuzzer target for reading a fetched page: its character set from the Content-Type (picked
// by the first byte) or its meta tags, its text decoded, and its metadata. Texts come out
// cleaned and within their limits; picture and icon addresses are absolute web addresses that
// parse strictly.

#include "../common/fuzz_support.h"
#include "io/preview/page_fetch.h"
#include "io/preview/page_metadata.h"
#include "io/preview/web_address.h"

#include <array>

using namespace pinora;
using namespace pinora::fuzz;

namespace {

void cleaned(const std::optional<QString>& text, int limit, const char* what)
{
    if (!text)
        return;
    check(!text->isEmpty() && text->size() <= limit, what, *text);
    check(*text == text->simplified() || text->endsWith(u'…'), "a text is not cleaned", *text);
    check(cleanText(text, limit) == text, "cleaning a cleaned text changes it", *text);
}

void webAddress(const std::optional<QString>& address, const char* what)
{
    if (!address)
        return;
    const QUrl url(*address, QUrl::StrictMode);
    check(url.isValid() && isWebAddress(url), what, *address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::array<QString, 6> contentTypes{
        QString(),
        QStringLiteral("text/html"),
        QStringLiteral("text/html; charset=utf-8"),
        QStringLiteral("text/html; charset=\"windows-1252\""),
        QStringLiteral("application/xhtml+xml; charset=shift_jis"),
        QStringLiteral("text/html;charset=ISO-8859-1")};
    const QString contentType = contentTypes[data[0] % contentTypes.size()];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const QString charset = pageCharset(contentType, body);
    check(!charset.isEmpty() && charset == charset.toLower(), "charset not lower case", charset);
    const QString html = decodePage(body, charset);
    const QUrl pageUrl(QStringLiteral("https://example.com/dir/page.html?q=1"));
    const PageMetadata meta = parsePageMetadata(html, pageUrl);

    cleaned(meta.title, titleLimit, "title empty or too long");
    cleaned(meta.description, descriptionLimit, "description empty or too long");
    cleaned(meta.siteName, siteNameLimit, "site name empty or too long");
    webAddress(meta.image, "picture address not a web address");
    webAddress(meta.favicon, "icon address not a web address");
    check(meta.kind == u"page" || meta.kind == u"video", "unknown kind", meta.kind);
    return 0;
}
