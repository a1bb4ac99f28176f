#pragma once

#include <QString>

// Fixed at build time: what the program calls itself and where its data lives.
namespace pinora::identity {

inline const QString productName = QStringLiteral("Pinora");
inline const QString version = QStringLiteral("0.7.3");
inline const QString identifier = QStringLiteral("com.pinora.app");
inline const QString description =
    QStringLiteral("Pinora: an infinite canvas for notes, images, links and boards");

inline constexpr int initialWidth = 1280;
inline constexpr int initialHeight = 820;
inline constexpr int minimumWidth = 720;
inline constexpr int minimumHeight = 480;

inline const QString mainWindowLabel = QStringLiteral("main");
inline const QString windowStateFileName = QStringLiteral(".window-state.json");

} // namespace pinora::identity
