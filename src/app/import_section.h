#pragma once

#include "app/file_picker.h"
#include "io/import/import_operation.h"
#include "io/preview/fetch_with_limits.h"

#include <QFuture>
#include <QWidget>

#include <optional>

class QProgressBar;
class QPushButton;

namespace pinora {

class AssetStore;
class BoardStore;
class ProgressRow;
class CanvasView;
class NoticeStore;
class StatusLine;

// The "Import" section of the settings dialog: a Markdown export or a board dump of
// Milanote chosen in the file picker becomes boards and cards on the current board, in one
// undoable step, reported in the notice banner.
class MilanoteImportSection : public QWidget {
    Q_OBJECT
public:
    // Files larger than this are refused before they are read.
    static constexpr qint64 kLargestFile = 256LL * 1024 * 1024;

    MilanoteImportSection(BoardStore& board, AssetStore& assets, NoticeStore& notices, CanvasView& canvas,
                          FilePicker& picker, QWidget* parent = nullptr);
    // An import still running is stopped and waited for: it adds nothing.
    ~MilanoteImportSection() override;

    // Where pictures are fetched from; by default a network service made for each import.
    void setNetwork(PreviewNetwork network) { m_network = std::move(network); }

    QPushButton* importButton() const { return m_button; }
    // Shown while an import runs: stops it, and nothing is added.
    QPushButton* cancelButton() const { return m_cancel; }
    StatusLine* status() const { return m_status; }
    QProgressBar* progress() const { return m_progress; }
    bool busy() const { return m_busy; }

    // The dialog closed: a finished status clears; an import still running goes on.
    void dialogClosed();

Q_SIGNALS:
    // The result is on the board and the notice shows: the dialog closes.
    void imported();

private:
    void chooseFile();
    void start(const QString& path);
    void run(const QByteArray& text);
    void finish(ImportOutcome outcome);
    void setBusy(bool busy);
    void cancel();

    BoardStore& m_board;
    AssetStore& m_assets;
    NoticeStore& m_notices;
    CanvasView& m_canvas;
    FilePicker& m_picker;
    std::optional<PreviewNetwork> m_network;
    QPushButton* m_button;
    StatusLine* m_status;
    ProgressRow* m_progressRow;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    bool m_busy = false;
    bool m_cancelled = false; // the file is still being read when Cancel is pressed
    QFuture<void> m_reading;  // the file read in the pool
    ImportRun m_run;
};

} // namespace pinora
