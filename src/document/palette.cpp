#include "document/palette.h"

#include "support/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pinora {

namespace {

constexpr std::array<NamedColor, 8> kVivid = {{{"Lavender", "#a97cf6"},
                                               {"Green", "#9bd66d"},
                                               {"Yellow", "#f6d55c"},
                                               {"Blue", "#2f56b5"},
                                               {"Coral", "#f28b82"},
                                               {"Teal", "#5fc4b3"},
                                               {"Slate", "#5b6577"},
                                               {"Ink", "#2b2a27"}}};
constexpr NamedColor kWhiteEntry = {"White", "#ffffff"};
constexpr NamedColor kInkEntry = {"Ink", "#2b2a27"};

constexpr std::array<NamedColor, 9> kFill = {
    {kWhiteEntry, kVivid[0], kVivid[1], kVivid[2], kVivid[3], kVivid[4], kVivid[5], kVivid[6], kVivid[7]}};
constexpr std::array<NamedColor, 9> kTitleText = {
    {kWhiteEntry, kInkEntry, kVivid[0], kVivid[1], kVivid[2], kVivid[3], kVivid[4], kVivid[5], kVivid[6]}};
constexpr std::array<NamedColor, 8> kInkFirst = {
    {kInkEntry, kVivid[0], kVivid[1], kVivid[2], kVivid[3], kVivid[4], kVivid[5], kVivid[6]}};
constexpr std::array<NamedColor, 9> kPen = {
    {kInkEntry, kVivid[0], kVivid[1], kVivid[2], kVivid[3], kVivid[4], kVivid[5], kVivid[6], kWhiteEntry}};
constexpr std::array<NamedColor, 7> kBoard = {
    {kVivid[0], kVivid[1], kVivid[2], kVivid[3], kVivid[4], kVivid[5], kVivid[6]}};
constexpr std::array<NamedColor, 8> kPastel = {{{"Lavender", "#e9dffc"},
                                                {"Green", "#e1f2d1"},
                                                {"Yellow", "#fcf0bf"},
                                                {"Blue", "#d8e2f7"},
                                                {"Coral", "#fbdcd8"},
                                                {"Teal", "#d5efe9"},
                                                {"Slate", "#e2e5eb"},
                                                {"Sand", "#efe6d6"}}};
constexpr std::array<NamedColor, 10> kBackground = {{{"Grey", "#ececec"},
                                                     kWhiteEntry,
                                                     kPastel[0],
                                                     kPastel[1],
                                                     kPastel[2],
                                                     kPastel[3],
                                                     kPastel[4],
                                                     kPastel[5],
                                                     kPastel[6],
                                                     kPastel[7]}};

constexpr std::array<double, 4> kWidths = {1, 2, 4, 8};
constexpr std::array<double, 4> kPenWidths = {2, 4, 8, 14};
constexpr std::array<double, 10> kNoteSteps = {12, 13, 14, 15, 16, 18, 20, 24, 28, 32};
constexpr std::array<double, 12> kTitleSteps = {14, 16, 18, 20, 24, 28, 32, 40, 48, 56, 64, 80};
constexpr std::array<const char*, 3> kAlignments = {"left", "center", "right"};

QString hex(const Rgb& c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'));
}

} // namespace

std::span<const NamedColor> vividColors()
{
    return kVivid;
}
std::span<const NamedColor> fillColors()
{
    return kFill;
}
std::span<const NamedColor> titleTextColors()
{
    return kTitleText;
}
std::span<const NamedColor> inkFirstColors()
{
    return kInkFirst;
}
std::span<const NamedColor> penColors()
{
    return kPen;
}
std::span<const NamedColor> boardColors()
{
    return kBoard;
}
std::span<const NamedColor> pastelCardColors()
{
    return kPastel;
}
std::span<const NamedColor> backgroundSwatches()
{
    return kBackground;
}
std::span<const double> strokeWidths()
{
    return kWidths;
}
std::span<const double> penWidths()
{
    return kPenWidths;
}
std::span<const double> noteFontSteps()
{
    return kNoteSteps;
}
std::span<const double> titleFontSteps()
{
    return kTitleSteps;
}
std::span<const char* const> titleAlignments()
{
    return kAlignments;
}

std::optional<Rgb> parseColor(const QString& text)
{
    QStringView s(text);
    if (s.startsWith(QLatin1Char('#')))
        s = s.mid(1);
    if (s.size() != 6)
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QStringView part = s.mid(i * 2, 2);
        for (QChar ch : part)
            if (!((ch >= u'0' && ch <= u'9') || (ch.toLower() >= u'a' && ch.toLower() <= u'f')))
                return std::nullopt;
        channels[i] = part.toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

QString pickBoardColor(const std::vector<QString>& siblingColors)
{
    BoardColorTally tally;
    for (const QString& color : siblingColors)
        tally.add(color);
    return tally.pick();
}

BoardColorTally::BoardColorTally() : m_counts(kBoard.size(), 0) {}

void BoardColorTally::add(const QString& color)
{
    for (size_t i = 0; i < kBoard.size(); ++i)
        if (color.compare(QLatin1StringView(kBoard[i].value), Qt::CaseInsensitive) == 0)
            ++m_counts[i];
}

QString BoardColorTally::pick() const
{
    const size_t best = size_t(std::min_element(m_counts.begin(), m_counts.end()) - m_counts.begin());
    return QString::fromLatin1(kBoard[best].value);
}

QString contrastInk(const QString& background)
{
    const auto c = parseColor(background);
    if (!c)
        return QString::fromLatin1(kInk);
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(c->r) + 0.7152 * linear(c->g) + 0.0722 * linear(c->b);
    return QString::fromLatin1(luminance > 0.4 ? kInk : kWhite);
}

QString mixColors(const QString& a, const QString& b, double f)
{
    const auto x = parseColor(a);
    const auto y = parseColor(b);
    if (!x || !y)
        return a;
    auto mix = [f](int p, int q) { return int(roundHalfUp(p + (q - p) * f)); };
    return hex({mix(x->r, y->r), mix(x->g, y->g), mix(x->b, y->b)});
}

QString boardTint(const QString& boardColor)
{
    return mixColors(boardColor, QString::fromLatin1(kWhite), 0.8);
}

double stepFontSize(double current, StepDirection direction, std::span<const double> steps)
{
    if (steps.empty())
        return current;
    if (direction == StepDirection::Up) {
        for (double s : steps)
            if (s > current)
                return s;
        return steps.back();
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < current)
            return *it;
    return steps.front();
}

} // namespace pinora
