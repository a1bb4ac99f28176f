#pragma once

#include "app/export_dialog.h"
#include "io/export/folder_export.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <stop_token>

class QProgressDialog;
class QWidget;

namespace pinora {

class AssetStore;
class BoardStore;
class HostServices;
class NoticeStore;
namespace theme {
class CanvasTheme;
}

// Where the export asks the user things; the dialogs by default, replaced in tests.
struct ExportPrompts {
    // The export dialog; none when cancelled.
    std::function<std::optional<ExportChoice>(const QString& boardName, int selectedCount)> choose;
    // A new file for a picture (the native save dialog); none when cancelled.
    std::function<std::optional<QString>(const QString& suggestedName, PictureFormat format)> pictureFile;
    // A folder to make the export's folder in (the native folder dialog); none when cancelled.
    std::function<std::optional<QString>()> parentFolder;
};

// "Export…" of the pane and card menus: asks what and where, writes the export with progress
// for long work (a folder of open files off the UI thread, pictures band by band from the
// event loop), and reports the outcome in the notice banner, with "Show in folder" when it is
// done. The document is only read. Going away cancels an export under way, leaving no file.
class BoardExport : public QObject {
    Q_OBJECT
public:
    BoardExport(BoardStore& store, AssetStore& assets, NoticeStore& notices, theme::CanvasTheme& theme,
                HostServices& host, QWidget* window, QObject* parent = nullptr);
    ~BoardExport() override;

    // Replaces the prompts given; the others stay the dialogs.
    void setPrompts(const ExportPrompts& prompts)
    {
        if (prompts.choose)
            m_prompts.choose = prompts.choose;
        if (prompts.pictureFile)
            m_prompts.pictureFile = prompts.pictureFile;
        if (prompts.parentFolder)
            m_prompts.parentFolder = prompts.parentFolder;
    }

    // Exports a board; `selected` are the cards selected on it, which a picture may be limited to.
    void start(const QString& boardId, const QStringList& selected);
    bool busy() const { return m_picture || m_watcher.isRunning(); }

Q_SIGNALS:
    // An export ended: written (true), or failed or cancelled (false).
    void finished(bool written);

private:
    void exportFolder(const QString& boardId, const QString& boardName);
    void exportPicture(const QString& boardId, const QString& boardName, const ExportChoice& choice,
                       const QStringList& selected);
    void stepPicture();
    void endPicture(const std::expected<PictureExport, QString>& written);
    void done(const QString& message, const QString& folder);
    void failed(const QString& error);
    QProgressDialog* progressDialog(const QString& label);

    BoardStore& m_store;
    AssetStore& m_assets;
    NoticeStore& m_notices;
    theme::CanvasTheme& m_theme;
    QPointer<QWidget> m_window;
    ExportPrompts m_prompts;
    QFutureWatcher<std::expected<FolderExport, QString>> m_watcher;
    std::stop_source m_stop;
    QPointer<QProgressDialog> m_progress;
    // A picture being drawn on this thread: first its cards settle (pictures and previews load),
    // then each tick of the timer draws a band.
    std::unique_ptr<BoardPicture> m_picture;
    std::unique_ptr<PictureWriting> m_writing;
    QString m_picturePath;
    PictureOptions m_pictureOptions;
    QDeadlineTimer m_settleDeadline;
    bool m_settling = false;
    QTimer m_pictureSteps;
};

} // namespace pinora
