#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace pinora {

// When something happened, as people say it: "just now" below a minute, then minutes, hours
// and days ago in the locale's own wording ("5 minutes ago", "yesterday"), and from a week on
// the date with day and short month, with the year when it is not this year. A text that is
// not a date is given back unchanged.
QString relativeTime(const QString& isoDate, const QDateTime& now = QDateTime::currentDateTimeUtc(),
                     const QLocale& locale = QLocale());

} // namespace pinora
