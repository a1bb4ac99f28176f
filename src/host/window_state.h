#pragma once

#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace pinora {

// The saved geometry of one window: all six aspects the host keeps between runs.
struct WindowState {
    QRect normalGeometry; // size and position when neither maximised nor full screen
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

// ".window-state.json" holds one entry per window label. A missing or damaged file, or a
// damaged entry, reads as nullopt: the window then opens with its defaults.
std::optional<WindowState> loadWindowState(const QString& filePath, const QString& label);
// Rewrites the file keeping other windows' entries; returns false when it cannot be written.
bool saveWindowState(const QString& filePath, const QString& label, const WindowState& state);

WindowState captureWindowState(const QWidget& window);
// Applies a saved state before the window is first shown. A position that no longer lies
// on any screen is dropped so the system places the window where it can be seen.
void applyWindowState(QWidget& window, const WindowState& state);
// Shows the window the way the state asks (normal, maximised or full screen).
void showWithState(QWidget& window, const std::optional<WindowState>& state);

} // namespace pinora
