#pragma once

#include "canvas/canvas_fixture.h"
#include "common/test_util.h"

#include "canvas/notice_store.h"
#include "canvas/selection/canvas_interaction.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "cards/menu/canvas_commands.h"
#include "cards/menu/card_menu_controller.h"
#include "cards/menu/clipboard_bridge.h"
#include "cards/menu/drop_import.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace pinora::test {

// A window of 900 x 700 holding a canvas of box cards, wired the way the application wires it:
// shortcuts, style clipboard, card drags, the menus, the clipboard bridge and file import over a
// real asset store in a temporary data folder.
struct MenuFixture {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath(QStringLiteral("data"))}}};
    AssetStore assets{host};
    NoticeStore notices;
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CanvasView* canvas = nullptr;
    CanvasInteraction* interaction = nullptr;
    StyleClipboard* styles = nullptr;
    KeyboardShortcuts* shortcuts = nullptr;
    CanvasCommands commands;
    // What the file commands asked of the host.
    QStringList opened;
    std::vector<SaveRequest> saveRequests;
    std::optional<QString> saveAnswer;
    QString home = store.state().rootBoardId;

    MenuFixture()
    {
        host.mkdir(QStringLiteral("assets"), true);
        for (int t = 0; t < kNodeTypeCount; ++t)
            registry.registerView(
                NodeType(t), [](const CardViewContext& c, const NodePtr& n) { return new BoxCard(c, n); });
        window->resize(900, 700);
        canvas = new CanvasView(store, registry, theme, window.get());
        canvas->setGeometry(0, 0, 900, 700);
        interaction = new CanvasInteraction(store, *canvas);
        styles = new StyleClipboard(window.get());
        shortcuts = new KeyboardShortcuts(store, *styles, window.get());
        FileHost files;
        files.openPath = [this](const QString& path) -> std::expected<void, QString> {
            opened << path;
            return {};
        };
        files.chooseSavePath = [this](const SaveRequest& r) {
            saveRequests.push_back(r);
            return saveAnswer;
        };
        files.writeFile = [this](const QString& path,
                                 const QByteArray& bytes) -> std::expected<void, QString> {
            writeFile(path, bytes);
            return {};
        };
        commands = installCanvasCommands(store, *canvas, *interaction, *shortcuts, *styles, assets, notices,
                                         files, window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        canvas->setFocus();
    }
    ~MenuFixture() { QGuiApplication::clipboard()->clear(); }

    CardMenu& menu() const { return *commands.menu; }
    CardMenuView& view() const { return commands.menu->view(); }
    ClipboardBridge& clipboard() const { return *commands.clipboard; }
    FileImport& imports() const { return *commands.imports; }
    QWidget* surface() const { return canvas->viewport(); }
    QPoint at(QPointF canvasPoint) const { return canvas->toView(canvasPoint).toPoint(); }

    // A card with its top-left corner at p (100 x 60 unless told), not selected.
    QString add(NodeType type, Point p, AddNodeOptions o = {}, QString board = {})
    {
        if (board.isEmpty())
            board = store.state().currentBoardId;
        o.focus = false;
        if (!o.width)
            o.width = 100;
        if (!o.height)
            o.height = 60;
        const QString id = store.addNode(board, type, p, o);
        store.updateNodePosition(board, id, p);
        store.selectNodes(board, {});
        return id;
    }
    NodePtr node(const QString& id, QString board = {}) const
    {
        return nodeIn(store.state(), board.isEmpty() ? store.state().currentBoardId : board, id);
    }
    NodeList cards(QString board = {}) const
    {
        return nodesOf(store.state(), board.isEmpty() ? store.state().currentBoardId : board);
    }

    // A secondary click at a view point, as the system delivers it: press, release, then the
    // context-menu request.
    void rightClick(QPoint p) const
    {
        QTest::mousePress(surface(), Qt::RightButton, {}, p);
        QTest::mouseRelease(surface(), Qt::RightButton, {}, p);
    }
    // Moves the pointer over the canvas.
    void hover(QPoint p) const
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), surface()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface(), &move);
    }
    void key(int key, Qt::KeyboardModifiers mods = {}) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : canvas;
        QTest::keyClick(target, Qt::Key(key), mods);
    }
};

} // namespace pinora::test
