#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

// Colour lists, value lists and the small colour helpers shared by the card kinds.
namespace pinora {

struct NamedColor {
    const char* name;
    const char* value; // "#rrggbb", lower case
};

inline constexpr const char* kInk = "#2b2a27";
inline constexpr const char* kWhite = "#ffffff";
inline constexpr const char* kLavender = "#a97cf6";

std::span<const NamedColor> vividColors();
std::span<const NamedColor> fillColors(); // shape fill, title background
std::span<const NamedColor> titleTextColors();
std::span<const NamedColor> inkFirstColors(); // frame, shape border, line
std::span<const NamedColor> penColors();      // drawing
std::span<const NamedColor> boardColors();
std::span<const NamedColor> pastelCardColors();   // note background
std::span<const NamedColor> backgroundSwatches(); // canvas background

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
std::optional<Rgb> parseColor(const QString& text);

// The board colour used least among the sibling colours (case ignored, ties to the earlier).
QString pickBoardColor(const std::vector<QString>& siblingColors);

// The board colours met so far in one card list, counted as they come, so that picking for
// each board card of a long list costs the same as for the first.
class BoardColorTally {
public:
    BoardColorTally();
    void add(const QString& color);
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
QString boardTint(const QString& boardColor);

enum class StepDirection { Up, Down };
double stepFontSize(double current, StepDirection direction, std::span<const double> steps);

} // namespace pinora
