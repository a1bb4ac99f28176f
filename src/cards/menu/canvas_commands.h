#pragma once

#include "cards/file/file_actions.h"
#include "document/records.h"

#include <QWidget>

#include <functional>

namespace pinora {

class AssetStore;
class BoardStore;
class CanvasInteraction;
class CanvasView;
class CardMenu;
class ClipboardBridge;
class FileImport;
class KeyboardShortcuts;
class NoticeStore;
class StyleClipboard;

// The canvas's menus, clipboard and file import, wired into the window.
struct CanvasCommands {
    FileImport* imports = nullptr;
    ClipboardBridge* clipboard = nullptr;
    CardMenu* menu = nullptr;

    // Limits the cards the menu, a paste and file imports make to the kinds given (those the
    // canvas has a view for).
    void setCanCreate(const std::function<bool(NodeType)>& canCreate) const;
};

// Makes them (owned by the window) and hooks them up: files dropped on the canvas are imported,
// the window's cut, copy and paste keys reach the clipboard, secondary clicks open the menus,
// and a card drag closes the menu.
CanvasCommands installCanvasCommands(BoardStore& store, CanvasView& canvas, CanvasInteraction& interaction,
                                     KeyboardShortcuts& shortcuts, StyleClipboard& styles, AssetStore& assets,
                                     NoticeStore& notices, FileHost fileHost, QWidget* window);

} // namespace pinora
