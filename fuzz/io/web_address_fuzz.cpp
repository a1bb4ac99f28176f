// libFuzzer target for web addresses: what the user types as a link and what a page refers to.
// A normalised address is a web address with a dotted host (or localhost) and no white space,
// and normalising it again changes nothing. The text before the first line break is also
// resolved against the rest as a base, and a `data:` address is decoded within its bound.

#include "../common/fuzz_support.h"
#include "io/import/import_assets.h"
#include "io/preview/web_address.h"

using namespace pinora;
using namespace pinora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto address = normalizeWebAddress(text)) {
        check(address->startsWith(QLatin1String("http://")) || address->startsWith(QLatin1String("https://")),
              "normalised address without a web scheme", text, *address);
        check(std::none_of(address->cbegin(), address->cend(), [](QChar c) { return c.isSpace(); }),
              "white space in a normalised address", text, *address);
        const QUrl url(*address, QUrl::StrictMode);
        check(url.isValid() && isWebAddress(url), "normalised address does not parse", text, *address);
        check(url.host().contains(u'.') || url.host() == u"localhost",
              "normalised address without a dotted host", text, *address);
        check(normalizeWebAddress(*address) == address, "normalising twice changes the address", *address,
              normalizeWebAddress(*address).value_or(QStringLiteral("(refused)")));
        const QString shown = displayAddress(*address);
        check(!shown.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                  !shown.startsWith(QLatin1String("https://"), Qt::CaseInsensitive),
              "shown address keeps its scheme", *address, shown);
        (void)displayHost(*address);
    }
    (void)displayHost(text);

    const qsizetype br = text.indexOf(u'\n');
    const QString reference = br < 0 ? text : text.left(br);
    const QUrl base(br < 0 ? QStringLiteral("https://example.com/a/b?c") : text.mid(br + 1),
                    QUrl::TolerantMode);
    if (const auto resolved = resolveWebAddress(reference, base)) {
        check(resolved->isValid(), "resolved address not valid", reference);
        if (isWebAddress(*resolved)) {
            const QString shown = addressText(*resolved);
            check(!shown.isEmpty(), "a web address shows as nothing", reference);
        }
    }
    if (const auto decoded = decodeDataAddress(text, 4096)) {
        check(decoded->bytes.size() <= 4096, "a data address decoded past its bound", text.left(200));
        check(!decoded->mediaType.isEmpty() && decoded->mediaType == decoded->mediaType.toLower(),
              "a data address without a lower-case media type", decoded->mediaType);
    }
    return 0;
}
