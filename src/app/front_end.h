#pragma once

#include "app/root_view.h"
#include "app/update_controller.h"
#include "app/update_store.h"
#include "canvas/card_view_registry.h"
#include "canvas/notice_store.h"
#include "canvas/palette/tool_palette.h"
#include "canvas/theme.h"
#include "host/host_services.h"
#include "persistence/board_document.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <memory>

namespace pinora {

class AppDocuments;
class AssetStore;
class AssetSweep;
class BoardStore;
class DataFolderStore;
class DrawingMode;
class FileLibrary;
class LinkPreviewFetcher;
class NetworkHttpService;
class PictureLibrary;
class MainWindow;
class SettingsDialog;
class SettingsStore;

// The program inside the window. Comes up in a fixed order: the data folder first, then
// the documents, then the views; and on close it writes everything pending before the
// window goes away.
class FrontEnd : public QObject {
    Q_OBJECT
public:
    FrontEnd(HostServices& host, MainWindow& window, QObject* parent = nullptr);
    ~FrontEnd() override;

    // Where updates come from; without it (before start) the app offers none.
    void setUpdateHost(UpdateHost host) { m_updateHost = std::move(host); }

    // Opens the data folder, creates the stores and the root view in the window. A large board
    // document is read off the UI thread: the window shows that it is being opened meanwhile,
    // keeps the keys typed and hands them to the board when it is there (ready()).
    void start();
    // True from start() until a document read in the background is in its store and the views
    // exist; the accessors of the views give nothing meanwhile.
    bool loading() const { return m_loading; }

    // Board documents from this size on are read in the background. Smaller ones are read before
    // the window first shows, which is quicker than showing anything first.
    static constexpr qint64 kLoadInBackgroundFrom = 8 * 1024 * 1024;
    void setLoadInBackgroundFrom(qint64 bytes) { m_loadInBackgroundFrom = bytes; }

    DataFolderStore& dataFolder() const { return *m_dataFolder; }
    BoardStore& boardStore() const { return *m_board; }
    AssetStore& assets() const { return *m_assets; }
    AssetSweep& assetSweep() const { return *m_sweep; }
    NoticeStore& notices() { return m_notices; }
    theme::CanvasTheme& canvasTheme() { return m_theme; }
    RootView* rootView() const { return m_root; }
    ToolPalette* toolPalette() const { return m_palette; }
    DrawingMode& drawingMode() const { return *m_drawing; }
    UpdateStore& updateStore() { return m_updateStore; }
    UpdateController* updates() const { return m_updates.get(); }
    LinkPreviewFetcher* linkPreviews() const { return m_previews; }
    SettingsStore& settings() const { return *m_settings; }
    SettingsDialog* settingsDialog() const { return m_settingsDialog; }

Q_SIGNALS:
    // The board is in its store and the views are up; emitted after a background read only.
    void ready();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The views and everything that reads the stores, once the documents are in them.
    void buildViews();
    void wireAssetSweep();
    void wireUpdates(RootView* root);

    HostServices& m_host;
    MainWindow& m_window;
    std::unique_ptr<DataFolderStore> m_dataFolder;
    std::unique_ptr<BoardStore> m_board;
    // The sketch of drawing mode; it follows the board store.
    std::unique_ptr<DrawingMode> m_drawing;
    std::unique_ptr<AssetStore> m_assets;
    // File cards' previews and imports: they read the asset store, so they go before it.
    std::unique_ptr<FileLibrary> m_files;
    std::unique_ptr<AssetSweep> m_sweep;
    // Page previews of link cards.
    std::unique_ptr<NetworkHttpService> m_http;
    LinkPreviewFetcher* m_previews = nullptr; // a child, deleted with the views
    // Decoded pictures and pictures being added to cards: their work reads the asset store,
    // so they go before it.
    PictureLibrary* m_pictures = nullptr;
    // Until the settings store exists the canvas takes the default background and pattern.
    theme::CanvasTheme m_theme;
    NoticeStore m_notices;
    CardViewRegistry m_cardViews;
    QPointer<RootView> m_root;
    // Read from the data folder by m_documents before the views are made.
    std::unique_ptr<SettingsStore> m_settings;
    QPointer<ToolPalette> m_palette;
    SettingsDialog* m_settingsDialog = nullptr; // a child of the root view
    // Last: it saves through the data folder and follows the stores, so it goes first.
    std::unique_ptr<AppDocuments> m_documents;
    UpdateHost m_updateHost;
    UpdateStore m_updateStore;
    std::unique_ptr<UpdateController> m_updates;
    quint64 m_droppedSeen = 0;
    bool m_shown = false;
    qint64 m_loadInBackgroundFrom = kLoadInBackgroundFrom;
    bool m_loading = false;
    QFutureWatcher<BoardLoad>* m_load = nullptr; // the background read of the board document
};

} // namespace pinora
