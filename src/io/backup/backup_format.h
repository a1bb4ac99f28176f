#pragma once

#include <QString>

#include <functional>

// What every backup archive shares: its entry names, manifest values and progress callback.
namespace pinora::backup {

inline const QString manifestEntry = QStringLiteral("manifest.json");
inline const QString boardEntry = QStringLiteral("board.json");
inline const QString settingsEntry = QStringLiteral("settings.json");
inline const QString assetFolder = QStringLiteral("assets/");

inline constexpr const char* appName = "pinora";
inline constexpr int formatVersion = 1;

// Reports (done, total) as the assets go by; called on the thread doing the work.
using Progress = std::function<void(int done, int total)>;

} // namespace pinora::backup
