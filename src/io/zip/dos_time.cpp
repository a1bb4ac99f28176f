/*
 * Converts a moment to local time and packs it into ZIP's DOS time and date fields, clamping years
 * outside 1980 to 2107.
 */
#include "io/zip/dos_time.h"

namespace pinora {

DosTimestamp toDosTimestamp(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (!date.isValid() || date.year() < 1980)
        return {0, (1 << 5) | 1};
    if (date.year() > 2107)
        return {(23 << 11) | (59 << 5) | (58 / 2), (127 << 9) | (12 << 5) | 31};
    // For example, 13:45:31 gives 13*2048 + 45*32 + 15 = 28079.
    const int dosTime = time.hour() * 2048 + time.minute() * 32 + time.second() / 2;
    const int dosDate = (date.year() - 1980) * 512 + date.month() * 32 + date.day();
    return {static_cast<std::uint16_t>(dosTime), static_cast<std::uint16_t>(dosDate)};
}

} // namespace pinora
