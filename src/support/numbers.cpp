#include "support/numbers.h"

#include <charconv>
#include <cmath>

namespace pinora {

std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    if (value == 0)
        return "0"; // also for -0, as JSON.stringify writes it
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc())
        return "null";
    return std::string(buf, end);
}

QString formatNumberQ(double value)
{
    return QString::fromStdString(formatNumber(value));
}

} // namespace pinora
