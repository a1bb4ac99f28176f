#include "cards/menu/canvas_commands.h"

#include "canvas/canvas_view.h"
#include "canvas/selection/canvas_interaction.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "cards/menu/card_menu_controller.h"
#include "cards/menu/clipboard_bridge.h"
#include "cards/menu/drop_import.h"

namespace pinora {

CanvasCommands installCanvasCommands(BoardStore& store, CanvasView& canvas, CanvasInteraction& interaction,
                                     KeyboardShortcuts& shortcuts, StyleClipboard& styles, AssetStore& assets,
                                     NoticeStore& notices, FileHost fileHost, QWidget* window)
{
    CanvasCommands out;
    out.imports = new FileImport(store, assets, notices, window);
    canvas.setFileDropHandler(
        [imports = out.imports](const CanvasFileDrop& drop) { imports->importDrop(drop); });

    out.clipboard = new ClipboardBridge(store, canvas, *out.imports, window);
    shortcuts.setClipboardHandler(
        [bridge = out.clipboard](ClipboardCommand command) { return bridge->handle(command); });

    CardMenuActions actions;
    actions.styles = &styles;
    actions.publishClipboard = [bridge = out.clipboard] { bridge->publish(); };
    actions.openFile = [&assets, fileHost](const FileData& file) {
        openFileWithSystem(file, assets, fileHost);
    };
    actions.saveFile = [&assets, fileHost](const FileData& file) { saveFileCopy(file, assets, fileHost); };
    out.menu = new CardMenu(store, canvas, window, std::move(actions), window);
    interaction.cardDrag().setStartListener([menu = out.menu] { menu->close(); });
    return out;
}

void CanvasCommands::setCanCreate(const std::function<bool(NodeType)>& canCreate) const
{
    menu->actions().canCreate = canCreate;
    clipboard->setCanCreate(canCreate);
    imports->setCanCreate(canCreate);
}

} // namespace pinora
