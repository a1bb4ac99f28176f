#pragma once

#include <QKeyCombination>
#include <QString>

namespace pinora {

// How shortcut texts are written: with the Mac's symbols ("⇧⌘Z") or with the key names the
// other desktops use ("Ctrl+Shift+Z").
enum class KeyNames { Symbols, Words };

// The convention of the platform the program runs on.
KeyNames platformKeyNames();

// A shortcut as the platform writes it. As everywhere in Qt, Ctrl stands for the Command key
// on a Mac and Meta for its Control key.
QString shortcutText(QKeyCombination key, KeyNames names = platformKeyNames());

} // namespace pinora
