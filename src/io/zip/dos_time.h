#pragma once

#include <QDateTime>

#include <cstdint>

namespace pinora {

// A moment in the MS-DOS form ZIP headers carry: local wall-clock time with two-second
// resolution, years 1980 to 2107.
struct DosTimestamp {
    std::uint16_t time = 0; // hour << 11 | minute << 5 | second / 2
    std::uint16_t date = 0; // (year - 1980) << 9 | month << 5 | day

    friend bool operator==(const DosTimestamp&, const DosTimestamp&) = default;
};

// Moments outside the representable years are clamped to its first or last moment, so a
// clock set far off still gives a valid stamp rather than a wrapped one.
DosTimestamp toDosTimestamp(const QDateTime& moment);

} // namespace pinora
