#pragma once

#include "canvas/canvas_view.h"
#include "cards/menu/menu_model.h"
#include "document/records.h"

#include <QDateTime>
#include <QLocale>

#include "canvas/key_text.h"

#include <functional>

namespace pinora {

class BoardStore;
class StyleClipboard;

// What the menu's commands reach beyond the board store. A hook left empty leaves its item
// disabled (or, for the file commands, out of the menu).
struct CardMenuActions {
    BoardStore* store = nullptr;
    StyleClipboard* styles = nullptr;
    // Puts the plain text of the internal clipboard's bundle on the system clipboard.
    std::function<void()> publishClipboard;
    std::function<void(const FileData&)> openFile;
    std::function<void(const FileData&)> saveFile;
    // Drawing mode: a new drawing, or the strokes of a drawing card.
    std::function<void()> startDrawing;
    std::function<void(const QString& boardId, const QString& nodeId)> editDrawing;
    // The kinds "Add here" offers (those with a view); every kind when empty.
    std::function<bool(NodeType)> canCreate;
    // "Export…": a board, with the cards selected on it (empty: none). Left out without it.
    std::function<void(const QString& boardId, const QStringList& selected)> exportBoard;
    KeyNames keys = platformKeyNames(); // how the shortcut texts are written
    QDateTime now;                      // for the footer; the current time when invalid
    QLocale locale;                     // for the footer
};

// The menu for cards of a board or for the empty canvas, built from the document as it is now.
// Cards that are no longer on the board are skipped; with none left the model is empty.
MenuModel buildMenuModel(const State& state, const CanvasMenuRequest& target, const CardMenuActions& actions);

// The kinds Paste Style is offered for.
bool isStyleableKind(NodeType type);

} // namespace pinora
