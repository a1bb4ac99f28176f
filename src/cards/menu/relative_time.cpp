#include "cards/menu/relative_time.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <memory>

namespace pinora {

namespace {

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QLocale& locale)
{
    return icu::Locale(locale.name().toUtf8().constData());
}

// The locale's phrase for a count of units in the past, with words like "yesterday" where the
// locale has them.
std::optional<QString> pastPhrase(double count, URelativeDateTimeUnit unit, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocale(locale), status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString out;
    formatter.format(-count, unit, out, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(out);
}

std::optional<QString> shortDate(const QDateTime& when, bool withYear, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(
        withYear ? icu::UnicodeString(u"yMMMd") : icu::UnicodeString(u"MMMd"), status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::SimpleDateFormat format(pattern, loc, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The date as the user sees it: in the local time zone, which ICU also uses by default.
    icu::UnicodeString out;
    format.format(UDate(when.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace

QString relativeTime(const QString& isoDate, const QDateTime& now, const QLocale& locale)
{
    const QDateTime when = QDateTime::fromString(isoDate, Qt::ISODateWithMs);
    if (!when.isValid())
        return isoDate;
    const double seconds = double(when.msecsTo(now)) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    const auto rounded = [](double v) { return std::floor(v + 0.5); };
    std::optional<QString> phrase;
    if (seconds < 3600)
        phrase = pastPhrase(rounded(seconds / 60), UDAT_REL_UNIT_MINUTE, locale);
    else if (seconds < 86400)
        phrase = pastPhrase(rounded(seconds / 3600), UDAT_REL_UNIT_HOUR, locale);
    else if (seconds < 7 * 86400)
        phrase = pastPhrase(rounded(seconds / 86400), UDAT_REL_UNIT_DAY, locale);
    else
        phrase = shortDate(when, when.toLocalTime().date().year() != now.toLocalTime().date().year(), locale);
    if (phrase)
        return *phrase;
    // Without the locale's data: the date in the locale's short form.
    return locale.toString(when.toLocalTime().date(), QLocale::ShortFormat);
}

} // namespace pinora
