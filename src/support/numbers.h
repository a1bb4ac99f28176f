#pragma once

#include <QString>

#include <cmath>

#include <string>

namespace pinora {

// Documents come from a world of doubles: "round" is half toward positive infinity.
inline double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

// Shortest decimal text that reads back as the same double; whole numbers carry no
// fraction ("12", not "12.0"). NaN and infinities have no JSON form and become "null".
std::string formatNumber(double value);
QString formatNumberQ(double value);

} // namespace pinora
