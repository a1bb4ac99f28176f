/*
 * Runs a Milanote import in stages: chooseFile asks the picker for a path, start reads the file on
 * the thread pool, and run hands the bytes to runImport, whose outcome finish inserts into the
 * current board. setBusy brackets the whole span, disabling the import button and showing the
 * progress row, so no second import starts while one is in flight. Cancel covers both stages: it
 * sets m_cancelled, which the read's continuation checks, and cancels m_run. The destructor stops
 * and waits for both the run and the read.
 */
#include "app/import_section.h"

#include "app/settings_controls.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "document/board_store.h"
#include "host/http_service.h"
#include "support/background_work.h"
#include "support/log.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QtConcurrent>

#include <memory>

namespace pinora {

namespace {

// Runs on a pool thread. The size is checked after opening and before readAll, so an oversized
// file is refused without being loaded. Each failure returns the path followed by a reason.
std::expected<QByteArray, QString> readExport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(path + QStringLiteral(": ") + file.errorString());
    if (file.size() > MilanoteImportSection::kLargestFile)
        return std::unexpected(path + QStringLiteral(": the file is too large to be an export"));
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so the file's error state is checked afterwards to
    // catch a read that failed part way.
    if (file.error() != QFile::NoError)
        return std::unexpected(path + QStringLiteral(": ") + file.errorString());
    return bytes;
}

} // namespace

MilanoteImportSection::MilanoteImportSection(BoardStore& board, AssetStore& assets, NoticeStore& notices,
                                             CanvasView& canvas, FilePicker& picker, QWidget* parent)
    : QWidget(parent), m_board(board), m_assets(assets), m_notices(notices), m_canvas(canvas),
      m_picker(picker)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_button = dialogButton(QStringLiteral("Import from Milanote\u2026"), ButtonLook::Plain, this);
    m_button->setToolTip(QStringLiteral("Import a Milanote export (Markdown or board JSON)"));
    row->addWidget(m_button, 0, Qt::AlignTop);
    row->addWidget(
        hintLabel(QStringLiteral("Takes a Markdown export or a board JSON dump; adds a board here."), this),
        1);
    column->addLayout(row);
    m_progressRow = new ProgressRow(QStringLiteral("Import progress"), QStringLiteral("Cancel import"),
                                    QStringLiteral("Stop the import; nothing is added"), this);
    m_progress = m_progressRow->bar();
    m_cancel = m_progressRow->cancelButton();
    column->addWidget(m_progressRow);
    m_status = new StatusLine(this);
    column->addWidget(m_status);
    connect(m_button, &QPushButton::clicked, this, &MilanoteImportSection::chooseFile);
    connect(m_cancel, &QPushButton::clicked, this, &MilanoteImportSection::cancel);
}

MilanoteImportSection::~MilanoteImportSection()
{
    // The import's pool work reads the asset store, which may go right after this.
    ImportRun run = std::exchange(m_run, {});
    // Cancelling before waiting lets the wait end once the run stops rather than when the import
    // would have finished.
    run.cancel();
    run.wait();
    // The pool read is stopped and waited for as well, leaving m_reading cleared.
    cancelAndWait(std::exchange(m_reading, {}));
}

void MilanoteImportSection::chooseFile()
{
    // Ignored while an import or read is in progress.
    if (m_busy)
        return;
    OpenFileRequest request;
    request.title = QStringLiteral("Import from Milanote");
    request.filterName = QStringLiteral("Milanote export");
    request.extensions = {QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("json")};
    // An empty path starts nothing.
    const QString path = m_picker ? m_picker(request) : QString();
    if (!path.isEmpty())
        start(path);
}

void MilanoteImportSection::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
    if (busy) {
        // Cancel is offered from the start; the bar fills once pictures are counted.
        m_cancelled = false;
        // A range of 0 to 0 puts QProgressBar in its indeterminate mode until the progress
        // callback sets a real range.
        m_progress->setRange(0, 0);
        m_progressRow->show();
    } else {
        m_progressRow->hide();
    }
}

void MilanoteImportSection::cancel()
{
    // A second press, or a press while idle, does nothing.
    if (!m_busy || m_cancelled)
        return;
    // During the read stage m_run has nothing to stop yet, so the flag is what the read's
    // continuation honours.
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_run.cancel();
}

void MilanoteImportSection::start(const QString& path)
{
    setBusy(true);
    // Re-enabled because a previous cancel left it disabled.
    m_cancel->setEnabled(true);
    m_status->setStatus(importTexts::reading);
    auto reading = QtConcurrent::run([path] { return readExport(path); });
    // Kept as a QFuture<void> so the destructor can wait for the read.
    m_reading = QFuture<void>(reading);
    // With this as the context, the continuation runs in this object's thread. It clears
    // m_reading, then drops the result after a cancel, reports a read error, or passes the bytes
    // to run.
    reading.then(this, [this](std::expected<QByteArray, QString> text) {
        m_reading = {};
        if (m_cancelled) {
            m_status->setStatus({});
            setBusy(false);
            return;
        }
        if (!text) {
            log::warning(QStringLiteral("import failed"), text.error());
            m_status->setStatus(importTexts::failed);
            setBusy(false);
            return;
        }
        run(*text);
    });
}

void MilanoteImportSection::run(const QByteArray& text)
{
    // The import holds what it fetches with: a service made for it lives as long as the run.
    std::shared_ptr<NetworkHttpService> http;
    ImportServices services;
    services.assets = &m_assets;
    if (m_network) {
        services.network = *m_network;
    } else {
        http = std::make_shared<NetworkHttpService>();
        services.network.http = http.get();
    }
    // The callbacks hold a QPointer, so they do nothing once the section is gone.
    const QPointer<MilanoteImportSection> self(this);
    // A total of 0 or less leaves the bar indeterminate. For example, done 3 of total 10 sets the
    // range to 0..10 and the value to 3, showing 30%.
    services.progress = [self](int done, int total) {
        if (!self || total <= 0)
            return;
        self->m_progress->setRange(0, total);
        self->m_progress->setValue(done);
    };
    m_run = runImport(
        text, services,
        [self, http](const QString& status) {
            if (self)
                self->m_status->setStatus(status);
        },
        [self, http](ImportOutcome outcome) {
            if (self)
                self->finish(std::move(outcome));
        });
}

void MilanoteImportSection::finish(ImportOutcome outcome)
{
    // The run is cleared and the section made idle before the outcome is looked at, so failure and
    // cancel leave the same idle state.
    m_run = {};
    setBusy(false);
    if (!outcome)
        return; // the status line says "Import failed" (the reason is logged), or nothing after Cancel
    // A board to open lands in the middle of the window.
    const QWidget* view = m_canvas.viewport();
    // The viewport centre is mapped into canvas coordinates. A 1000 by 600 viewport gives the
    // point (500, 300) before mapping.
    const QPointF center = m_canvas.toCanvas(QPointF(view->width() / 2.0, view->height() / 2.0));
    const QString notice =
        insertImportResult(m_board, m_board.state().currentBoardId, *outcome, Point{center.x(), center.y()});
    m_status->setStatus({});
    m_notices.show(notice);
    Q_EMIT imported();
}

void MilanoteImportSection::dialogClosed()
{
    // Only an idle section clears its status. A running import keeps updating its own status line.
    if (!m_busy)
        m_status->setStatus({});
}

} // namespace pinora
