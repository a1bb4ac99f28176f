#include "app/board_export.h"

#include "cards/export/figure_svg.h"
#include "document/board_store.h"
#include "host/host_services.h"
#include "io/export/folder_export.h"
#include "io/export/safe_names.h"
#include "persistence/asset_store.h"
#include "support/log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent>

namespace pinora {

namespace {

// A folder for the export inside parent, named after the board, that does not exist yet.
QString newFolderIn(const QString& parent, const QString& boardName)
{
    const QString stem = safeFileName(boardName, QStringLiteral("Board"));
    QString path = QDir(parent).filePath(stem);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(parent).filePath(QStringLiteral("%1 (%2)").arg(stem).arg(n));
    return path;
}

// How long a picture's cards may take to load their pictures and previews before it is drawn
// with what has come.
constexpr int kPictureSettleMs = 10000;
// Work that ends sooner shows no progress.
constexpr int kProgressDelayMs = 400;

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// Moves the bar only: the dialog's own setValue() runs the event loop once it is shown, and
// whatever runs then could end the export under the caller.
void showProgress(QProgressDialog* dialog, int done, int total)
{
    if (!dialog)
        return;
    dialog->setMaximum(total);
    if (auto* bar = dialog->findChild<QProgressBar*>())
        bar->setValue(done);
}

// Closes the dialog now and deletes it soon: it may be the sender of the signal being handled.
void closeProgress(QProgressDialog* dialog)
{
    if (!dialog)
        return;
    // Its timers stop now, not when it is deleted, so it cannot show up meanwhile.
    for (QTimer* timer : dialog->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    dialog->hide();
    dialog->deleteLater();
}

} // namespace

BoardExport::BoardExport(BoardStore& store, AssetStore& assets, NoticeStore& notices,
                         theme::CanvasTheme& theme, HostServices& host, QWidget* window, QObject* parent)
    : QObject(parent), m_store(store), m_assets(assets), m_notices(notices), m_theme(theme), m_window(window)
{
    m_prompts.choose = [this](const QString& boardName, int selectedCount) -> std::optional<ExportChoice> {
        ExportDialog dialog(boardName, selectedCount, m_window);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.choice();
    };
    m_prompts.pictureFile = [&host](const QString& suggestedName, PictureFormat format) {
        SaveDialogOptions options;
        options.title = QStringLiteral("Export");
        options.defaultPath = QDir(documentsFolder()).filePath(suggestedName);
        const QString extension = pictureFormatExtension(format).mid(1);
        options.filterName = extension.toUpper();
        options.filterExtensions = {extension};
        return host.saveDialog(options);
    };
    m_prompts.parentFolder = [this]() -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(
            m_window, QStringLiteral("Choose where to put the export"), documentsFolder());
        return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    };
    connect(&m_pictureSteps, &QTimer::timeout, this, &BoardExport::stepPicture);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        closeProgress(m_progress);
        const auto result = m_watcher.result();
        if (!result) {
            failed(result.error());
            return;
        }
        for (const QString& problem : result->problems)
            log::warning(QStringLiteral("could not export"), problem);
        const QString folder = m_watcher.property("folder").toString();
        QString message = QStringLiteral("Exported %1 %2 to \u201c%3\u201d")
                              .arg(result->boards)
                              .arg(result->boards == 1 ? QStringLiteral("board") : QStringLiteral("boards"),
                                   QFileInfo(folder).fileName());
        if (!result->problems.isEmpty())
            message += QStringLiteral(" (%1 missing)").arg(result->problems.size());
        done(message, folder);
    });
}

BoardExport::~BoardExport()
{
    // A picture under way ends with its band in flight, and its file is dropped.
    m_writing.reset();
    m_picture.reset();
    // The folder export reads nothing of ours, but its result would reach an object that is gone.
    m_stop.request_stop();
    m_watcher.waitForFinished();
}

void BoardExport::start(const QString& boardId, const QStringList& selected)
{
    if (busy()) {
        m_notices.show(QStringLiteral("An export is already running"));
        return;
    }
    const BoardPtr board = m_store.state().boards.value(boardId);
    if (!board || board->isColumn())
        return;
    const QString name =
        board->name.simplified().isEmpty() ? QStringLiteral("Untitled board") : board->name.simplified();
    const std::optional<ExportChoice> choice = m_prompts.choose(name, int(selected.size()));
    if (!choice)
        return;
    if (choice->picture)
        exportPicture(boardId, name, *choice, selected);
    else
        exportFolder(boardId, name);
}

QProgressDialog* BoardExport::progressDialog(const QString& label)
{
    auto* dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, m_window);
    dialog->setWindowTitle(QStringLiteral("Export"));
    dialog->setAccessibleName(QStringLiteral("Export progress"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // Shown only for work that lasts: short exports end before it appears. The dialog's own
    // timing is driven by its setValue(), which runs the event loop under the caller.
    auto* reveal = new QTimer(dialog);
    reveal->setSingleShot(true);
    connect(reveal, &QTimer::timeout, dialog, &QWidget::show);
    reveal->start(kProgressDelayMs);
    return dialog;
}

void BoardExport::exportFolder(const QString& boardId, const QString& boardName)
{
    const std::optional<QString> parent = m_prompts.parentFolder();
    if (!parent)
        return;
    const QString folder = newFolderIn(*parent, boardName);
    m_stop = std::stop_source();
    m_progress = progressDialog(QStringLiteral("Exporting \u201c%1\u201d\u2026").arg(boardName));
    connect(m_progress, &QProgressDialog::canceled, this, [this] { m_stop.request_stop(); });
    QPointer<QProgressDialog> progress = m_progress;
    FolderExportSources sources;
    AssetStore* assets = &m_assets;
    sources.assetFile = [assets](const QString& id) { return assets->pathSync(id); };
    sources.figureSvg = &figureSvg;
    auto report = [this, progress](int done, int total) {
        QMetaObject::invokeMethod(this, [progress, done, total] { showProgress(progress, done, total); });
    };
    m_watcher.setProperty("folder", folder);
    m_watcher.setFuture(QtConcurrent::run(
        [state = m_store.state(), boardId, folder, sources, report, stop = m_stop.get_token()] {
            return exportBoardFolder(state, boardId, folder, sources, report, stop);
        }));
}

void BoardExport::exportPicture(const QString& boardId, const QString& boardName, const ExportChoice& choice,
                                const QStringList& selected)
{
    const PictureFormat format = *choice.picture;
    const std::optional<QString> path = m_prompts.pictureFile(
        safeFileName(boardName, QStringLiteral("Board")) + pictureFormatExtension(format), format);
    if (!path)
        return;
    m_picturePath = *path;
    m_pictureOptions = PictureOptions();
    m_pictureOptions.format = format;
    m_pictureOptions.scale = choice.scale;
    m_pictureOptions.grid = choice.grid;
    m_pictureOptions.canvas = m_theme.canvas();
    m_pictureOptions.gridColor = m_theme.grid();
    if (choice.selectionOnly)
        m_pictureOptions.nodeIds = selected;
    m_progress = progressDialog(QStringLiteral("Drawing \u201c%1\u201d\u2026").arg(boardName));
    connect(m_progress, &QProgressDialog::canceled, this,
            [this] { endPicture(std::unexpected(pictureExportCancelled)); });
    // Everything runs from the event loop, a step per tick, so nothing is ever drawn under a
    // caller that went away meanwhile.
    m_picture = std::make_unique<BoardPicture>(m_store.state(), boardId, m_assets);
    m_picture->prepare();
    m_settleDeadline = QDeadlineTimer(kPictureSettleMs);
    m_settling = true;
    m_pictureSteps.start(20);
}

void BoardExport::stepPicture()
{
    if (m_settling) {
        if (!m_picture->settled() && !m_settleDeadline.hasExpired())
            return;
        // The layouts that the last pictures asked for land before the next tick.
        m_settling = false;
        m_pictureSteps.setInterval(0);
        return;
    }
    if (!m_writing) {
        auto started = m_picture->startWriting(m_picturePath, m_pictureOptions);
        if (!started)
            return endPicture(std::unexpected(started.error()));
        m_writing = std::move(*started);
    }
    const auto more = m_writing->step();
    if (!more)
        return endPicture(std::unexpected(more.error()));
    showProgress(m_progress, m_writing->done(), m_writing->total());
    if (!*more)
        endPicture(m_writing->result());
}

void BoardExport::endPicture(const std::expected<PictureExport, QString>& written)
{
    if (!m_picture)
        return;
    m_pictureSteps.stop();
    m_writing.reset();
    m_picture.reset();
    closeProgress(m_progress);
    if (!written) {
        failed(written.error());
        return;
    }
    done(QStringLiteral("Exported \u201c%1\u201d").arg(QFileInfo(m_picturePath).fileName()),
         QFileInfo(m_picturePath).absolutePath());
}

void BoardExport::done(const QString& message, const QString& folder)
{
    m_notices.showWithAction(message, QStringLiteral("Show in folder"),
                             [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    Q_EMIT finished(true);
}

void BoardExport::failed(const QString& error)
{
    // The error is a sentence of its own ("Could not write …", "The folder … is not empty …").
    const bool cancelled = error == folderExportCancelled || error == pictureExportCancelled;
    if (!cancelled)
        log::warning(QStringLiteral("could not export"), error);
    m_notices.show(cancelled ? QStringLiteral("Export cancelled") : error);
    Q_EMIT finished(false);
}

} // namespace pinora
