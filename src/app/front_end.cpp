#include "app/front_end.h"

#include "app/app_documents.h"
#include "app/board_export.h"
#include "app/loading_view.h"

#include "app/release_gate.h"
#include "app/root_view.h"
#include "app/save_status_notice.h"
#include "app/settings_dialog.h"
#include "app/unsaved_changes_prompt.h"
#include "app/update_prompt.h"
#include "canvas/notice_banner.h"
#include "canvas/palette/tool_palette.h"
#include "canvas/selection/canvas_interaction.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "cards/card_views.h"
#include "cards/column/column_rows.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/drawing/drawing_surface.h"
#include "cards/drawing/drawing_view.h"
#include "cards/file/file_library.h"
#include "cards/file/file_view.h"
#include "cards/image/image_view.h"
#include "cards/link/link_preview_fetcher.h"
#include "cards/link/link_view.h"
#include "cards/menu/canvas_commands.h"
#include "cards/menu/card_menu_controller.h"
#include "cards/menu/edit_menu.h"
#include "document/board_store.h"
#include "document/node_factory.h"
#include "document/settings.h"
#include "document/undo_history.h"
#include "host/http_service.h"
#include "host/main_window.h"
#include "persistence/asset_references.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/board_document.h"
#include "persistence/data_folder_store.h"
#include "richtext/stored_html.h"
#include "richtext/title_formats.h"
#include "support/log.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>
#include <QtConcurrent>

namespace pinora {

FrontEnd::FrontEnd(HostServices& host, MainWindow& window, QObject* parent)
    : QObject(parent), m_host(host), m_window(window), m_dataFolder(std::make_unique<DataFolderStore>(host))
{
}

FrontEnd::~FrontEnd()
{
    // A read still under way finishes unheard: its watcher goes with this object.
    if (m_load)
        m_load->waitForFinished();
    if (m_updates)
        m_updates->stopSchedule();
    // The views read the stores: they go first, even while the window lives on.
    delete m_root.data();
    delete std::exchange(m_previews, nullptr);
    delete std::exchange(m_pictures, nullptr);
}

void FrontEnd::start()
{
    if (auto opened = m_dataFolder->open(); !opened)
        log::error(QStringLiteral("could not read the data folder; starting empty"), opened.error());
    // Closing waits for every pending write; only then does the window really go, unless
    // changes could not be saved: then the user decides.
    auto* unsaved = new UnsavedChangesPrompt(*m_dataFolder, m_host, &m_window);
    m_window.setCloseRequestHandler([this, unsaved](std::function<void()> destroy) {
        m_dataFolder->flush([this, unsaved, destroy = std::move(destroy)] {
            unsaved->closeRequested(destroy, [this] { m_window.cancelClose(); });
        });
    });
    new SaveStatusNotice(*m_dataFolder, m_notices, this);
    // Hidden or minimised: hand over pending changes now, as the app may not come back.
    connect(&m_window, &MainWindow::hidden, this, [this] { m_dataFolder->flush({}); });

    m_board = std::make_unique<BoardStore>();
    // Copy and Paste Style carry a title's bold, italic and underline through the rich-text rules.
    m_board->setTitleMarkFunctions({&titleMarks, &applyTitleMarks});
    m_settings = std::make_unique<SettingsStore>();
    const std::optional<QByteArray> text = m_dataFolder->getItem(DataFolderStore::boardKey);
    if (!text || text->size() < m_loadInBackgroundFrom) {
        // Both documents are read now, before any view looks at them, and saved from here on.
        m_documents = std::make_unique<AppDocuments>(*m_dataFolder, *m_board, *m_settings);
        buildViews();
        return;
    }

    // A large document is read in the pool. Nothing is saved until it is in the store, so the
    // file cannot be replaced by the empty board meanwhile.
    m_loading = true;
    auto* loadingView = new LoadingView(m_theme.canvas(), &m_window);
    m_window.setCentralWidget(loadingView);
    loadingView->setFocus(Qt::OtherFocusReason);
    // A watcher reports through the event loop even when the read is already done, so the
    // window always shows first.
    m_load = new QFutureWatcher<BoardLoad>(this);
    connect(m_load, &QFutureWatcherBase::finished, this,
            [this, loadingView = QPointer<LoadingView>(loadingView)] {
                BoardLoad loaded = m_load->result();
                std::exchange(m_load, nullptr)->deleteLater();
                m_documents =
                    std::make_unique<AppDocuments>(*m_dataFolder, *m_board, *m_settings, std::move(loaded));
                std::vector<std::unique_ptr<QKeyEvent>> keys;
                if (loadingView)
                    keys = loadingView->takeKeys();
                buildViews();
                m_loading = false;
                m_root->canvas().setFocus(Qt::OtherFocusReason);
                deliverKeys(std::move(keys), &m_root->canvas());
                Q_EMIT ready();
            });
    m_load->setFuture(
        QtConcurrent::run([text = *text, initial = m_board->state(), now = nowTimestamp()]() mutable {
            return loadBoardDocument(std::optional<QByteArray>(std::move(text)), initial,
                                     &plainTextToNoteHtml, now);
        }));
}

void FrontEnd::buildViews()
{
    m_assets = std::make_unique<AssetStore>(m_host);
    wireAssetSweep();

    // The views, last: the card kinds plug into the canvas through the registry.
    registerCardViews(m_cardViews);
    // Drawing mode: its sketch lives beside the board store; drawing cards open it for editing.
    m_drawing = std::make_unique<DrawingMode>(*m_board);
    registerDrawingView(m_cardViews, *m_drawing);
    // Image and link cards draw their pictures from the asset store, decoded once per picture.
    auto* pictures = m_pictures = new PictureLibrary(*m_assets, this);
    registerImageView(m_cardViews, {pictures, &choosePictureFile});
    // Link cards fetch their previews as they are shown and open their addresses with the system.
    m_http = std::make_unique<NetworkHttpService>();
    PreviewNetwork network;
    network.http = m_http.get();
    m_previews = new LinkPreviewFetcher(*m_board, *m_assets, network, this);
    registerLinkView(m_cardViews,
                     {pictures, m_previews, [this](const QString& url) { return m_host.openUrl(url); }});
    // The host's opener, save dialog and writes, for file cards and the card menu.
    FileHost files;
    files.openPath = [this](const QString& path) { return m_host.openPath(path); };
    files.chooseSavePath = [this](const SaveRequest& request) {
        SaveDialogOptions options;
        options.defaultPath = request.defaultPath;
        options.filterName = request.filterName;
        options.filterExtensions = request.extensions;
        return m_host.saveDialog(options);
    };
    files.writeFile = [this](const QString& path, const QByteArray& bytes) {
        return m_host.writeFile(path, bytes);
    };
    // File cards share their previews per asset, rendered and read off the UI thread.
    m_files = std::make_unique<FileLibrary>(*m_assets, m_notices);
    registerFileView(m_cardViews, {m_files.get(), files, &chooseAnyFile});
    auto* root = new RootView(*m_board, m_cardViews, m_theme, m_notices, &m_window);
    root->installEventFilter(this);
    m_root = root;
    // The canvas and grid colours and the dots follow canvasBackground and canvasPattern.
    m_theme.followSettings(*m_settings);
    m_palette = new ToolPalette(*m_board, *m_settings, root->canvas(), root);
    // Cards are only ever made of kinds the canvas has a view for.
    const auto creatable = [this](NodeType kind) { return m_cardViews.has(kind); };
    m_palette->setCreatable(creatable);
    // With the palette at the top the notice banner moves to the bottom.
    connect(m_palette, &ToolPalette::positionChanged, root, [root](const QString& position) {
        root->banner().setAtBottom(position == QLatin1String("top"));
    });
    root->banner().setAtBottom(m_settings->settings().toolbarPosition == QLatin1String("top"));
    root->banner().raise();
    // Card drags, the selection rectangle and the window's shortcuts.
    auto* interaction = new CanvasInteraction(*m_board, root->canvas());
    // Drops into a column go in at the insertion point its rows give.
    connectColumnRows(interaction->cardDrag(), root->canvas());
    auto* styles = new StyleClipboard(root);
    auto* shortcuts = new KeyboardShortcuts(*m_board, *styles, root);
    // The drawing layer, pen input and drawing bar; the notice banner stays above the bar.
    new DrawingSurface(*m_drawing, root->canvas(), root, m_palette);
    shortcuts->setSuspendedWhile([this] { return m_drawing->active(); });
    // The card and pane menus, cut, copy and paste, and files dropped or pasted on the canvas.
    const CanvasCommands commands =
        installCanvasCommands(*m_board, root->canvas(), *interaction, *shortcuts, *styles, *m_assets,
                              m_notices, std::move(files), root);
    commands.setCanCreate(creatable);
    // Where windows share the screen's menu bar, an Edit menu runs the same commands as the keys.
    if (QMenuBar* bar = makeEditMenuBar(*shortcuts, *m_board, root))
        m_window.setMenuBar(bar);
    commands.menu->setStartDrawing([this] { m_drawing->start(); });
    commands.menu->setEditDrawing(
        [this](const QString& boardId, const QString& nodeId) { m_drawing->edit(boardId, nodeId); });
    // "Export…" in the pane menu and in a board card's menu.
    // Owned by the root view, so it goes (waiting for its work) before the stores it reads.
    auto* exports = new BoardExport(*m_board, *m_assets, m_notices, m_theme, m_host, root, root);
    commands.menu->setExportBoard([exports](const QString& boardId, const QStringList& selected) {
        exports->start(boardId, selected);
    });
    root->banner().raise();
    wireUpdates(root);
    // The gear in the header opens the settings over the whole window.
    m_settingsDialog =
        new SettingsDialog(SettingsDialogParts{*m_board, *m_settings, m_host, *m_assets, m_sweep.get(),
                                               m_notices, root->canvas(), m_updates.get()},
                           root);
    m_settingsDialog->attachTo(root->header());
    m_window.setCentralWidget(root);
    if (auto notice = m_documents->takeNotice()) {
        if (notice->lasting)
            m_notices.showLasting(notice->message);
        else
            m_notices.show(notice->message);
    }
}

void FrontEnd::wireUpdates(RootView* root)
{
    UpdateHost host = m_updateHost;
    host.appVersion = [this] { return m_host.appVersion(); };
    host.flush = [this](std::function<void()> then) { m_dataFolder->flush(std::move(then)); };
    host.restart = [this] { return m_host.restart(); };
    host.openUrl = [this](const QString& url) { return m_host.openUrl(url); };
    m_updates = std::make_unique<UpdateController>(m_updateStore, std::move(host));
    // Above the canvas and the header; the gate above everything.
    new UpdatePrompt(*m_updates, root);
    new ReleaseGate(*m_updates, m_theme, root);
}

void FrontEnd::wireAssetSweep()
{
    m_sweep = std::make_unique<AssetSweep>(
        *m_assets, [this] { return referencedAssetIds(m_board->state(), m_board->history()); });
    m_droppedSeen = m_board->history().dropped();
    // Thrown-away undo steps may have been the last to refer to an asset.
    connect(&m_board->history(), &UndoHistory::changed, this, [this] {
        if (m_board->history().dropped() != m_droppedSeen) {
            m_droppedSeen = m_board->history().dropped();
            m_sweep->schedule();
        }
    });
    connect(m_board.get(), &BoardStore::stateChanged, this,
            [this](const State& state, const State& previous) {
                if (state.clipboard != previous.clipboard)
                    m_sweep->schedule();
            });
}

bool FrontEnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !m_shown && watched == m_window.centralWidget()) {
        m_shown = true;
        m_sweep->schedule(AssetSweep::firstDelayMs);
        if (m_updates->insideHost())
            m_updates->startSchedule();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pinora
