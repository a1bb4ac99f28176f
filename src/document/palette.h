#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

// Colour lists, value lists and the small colour helpers shared by the card kinds.
namespace pinora {

struct NamedColour {
    const char* name;
    const char* value; // "#rrggbb", lower case
};

inline constexpr const char* kInk = "#2b2a27";
inline constexpr const char* kWhite = "#ffffff";
inline constexpr const char* kLavender = "#a97cf6";

std::span<const NamedColour> vividColours();
std::span<const NamedColour> fillColours(); // shape fill, title background
std::span<const NamedColour> titleTextColours();
std::span<const NamedColour> inkFirstColours(); // frame, shape border, line
std::span<const NamedColour> penColours();      // drawing
std::span<const NamedColour> boardColours();
std::span<const NamedColour> pastelCardColours();  // note background
std::span<const NamedColour> backgroundSwatches(); // canvas background

std::span<const double> strokeWidths(); // line and shape border
std::span<const double> penWidths();
inline constexpr double kDefaultPenWidth = 4;
std::span<const double> noteFontSteps();
std::span<const double> titleFontSteps();
std::span<const char* const> titleAlignments();

// "#rrggbb" (hash optional, any case) as red, green and blue 0-255; nothing for other text.
struct Rgb {
    int r, g, b;
};
std::optional<Rgb> parseColour(const QString& text);

// The board colour used least among the sibling colours (case ignored, ties to the earlier).
QString pickBoardColor(const std::vector<QString>& siblingColours);

// The board colours met so far in one card list, counted as they come, so that picking for
// each board card of a long list costs the same as for the first.
class BoardColourTally {
public:
    BoardColourTally();
    void add(const QString& colour);
    // pickBoardColor of every colour added.
    QString pick() const;

private:
    std::vector<int> m_counts;
};

// Ink for text on the background: dark on light colours and on anything not a colour.
QString contrastInk(const QString& background);

// Channel-wise blend from a towards b by f; a is returned unchanged when either is not a colour.
QString mixColors(const QString& a, const QString& b, double f);

// Background of board and column cards: the board's colour mixed towards white.
QString boardTint(const QString& boardColour);

enum class StepDirection { Up, Down };
double stepFontSize(double current, StepDirection direction, std::span<const double> steps);

} // namespace pinora
