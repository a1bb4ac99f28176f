#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

namespace pinora {
class SettingsStore;
}

// The one light theme: every view takes its colours, shadows, radii, type and motion from here.
namespace pinora::theme {

// Colour tokens.
inline const QColor card{0xff, 0xff, 0xff};
inline const QColor cardTint{0xf1, 0xf1, 0xf1};
inline const QColor line{0xe2, 0xe2, 0xe2};
inline const QColor lineStrong{0xcb, 0xcb, 0xcb};
inline const QColor ink{0x11, 0x11, 0x11};
inline const QColor inkMuted{0x5c, 0x5c, 0x5c};
inline const QColor inkFaint{0x9b, 0x9b, 0x9b};
inline const QColor accent{0x7c, 0x6c, 0xf6};
inline const QColor link{0x5b, 0x4a, 0xe0};
inline const QColor danger{0xd9, 0x7b, 0x7b};
inline const QColor brandBlue{0x3b, 0x3b, 0xff};
inline const QColor brandViolet{0x7c, 0x3a, 0xed};
inline const QColor brandOrange{0xff, 0x7a, 0x2f};
inline const QColor brandPink{0xf0, 0x56, 0x8f};
inline const QColor brandPurple{0xa0, 0x3f, 0xe0};

inline constexpr const char* kDefaultCanvas = "#ececec";
inline constexpr const char* kGridInk = "#111111";
inline constexpr double kGridMix = 0.16;

// A colour at a fraction of its opacity.
QColor withAlpha(const QColor& c, double opacity);

// Shadow tokens: each is two layers (offset y, blur, spread, colour).
enum class Shadow { Card, CardHover, Float };
struct ShadowLayer {
    double offsetY;
    double blur;
    double spread;
    QColor color;
};
struct ShadowSpec {
    ShadowLayer layers[2];
};
const ShadowSpec& shadowSpec(Shadow shadow);

// Paints the shadow of a rounded box. Shadows are cached per (token, radius) as nine-slice
// pixmaps, so a frame full of cards costs a few blits each instead of blurs.
void paintShadow(QPainter& painter, const QRectF& box, double radius, Shadow shadow);
// The same shadow faded towards another token (for the 150 ms shell transition).
void paintShadowBlend(QPainter& painter, const QRectF& box, double radius, Shadow from, Shadow to, double t);
// How far a shadow reaches outside its box on each side.
double shadowReach(Shadow shadow);

// Corner radii.
namespace radius {
inline constexpr double small = 4;
inline constexpr double button = 6;
inline constexpr double card = 8;
inline constexpr double controls = 10;
inline constexpr double palette = 12;
inline constexpr double dialog = 16;
} // namespace radius

// Type. Sizes in pixels; weights as CSS numbers.
inline constexpr int kTextSize = 13;
// Points that make the given pixels on a device of that dpi (the primary screen's when 0):
// pixel sizes stay pixels on every screen.
double pointsForPixels(double pixels, double dpi = 0);
QFont uiFont(double pixelSize = kTextSize, int weight = 400);
QFont monoFont(double pixelSize = kTextSize);
inline constexpr double kWideSpacing = 0.025; // em
inline constexpr double kTightSpacing = -0.025;
inline constexpr double kLineHeight = 1.5;

// Motion.
inline constexpr int kTransitionMs = 150;
inline constexpr int kNoticeEnterMs = 160;
inline constexpr int kZoomMs = 150;
inline constexpr int kRevealMs = 300;
QEasingCurve standardEasing(); // cubic-bezier(0.4, 0, 0.2, 1)

inline constexpr int kSpacing = 4;

// The grid colour for a canvas colour: the colour mixed towards the grid ink.
QColor gridColorFor(const QString& canvasBackground);

enum class CanvasPattern { Dots, None };

// The two tokens that follow the settings at run time. Views that draw with them listen to
// changed() and repaint; everything else in the theme is fixed.
class CanvasTheme : public QObject {
    Q_OBJECT
public:
    explicit CanvasTheme(QObject* parent = nullptr);

    QColor canvas() const { return m_canvas; }
    QColor grid() const { return m_grid; }
    CanvasPattern pattern() const { return m_pattern; }

    // A background that is not a colour leaves the theme unchanged.
    void setCanvasBackground(const QString& color);
    void setPattern(CanvasPattern pattern);
    // "dots" or "none"; anything else is dots.
    static CanvasPattern patternFromName(const QString& name);
    // Takes canvasBackground and canvasPattern from the settings now and whenever they change.
    void followSettings(const SettingsStore& settings);

Q_SIGNALS:
    void changed();

private:
    QColor m_canvas;
    QColor m_grid;
    CanvasPattern m_pattern = CanvasPattern::Dots;
};

} // namespace pinora::theme
