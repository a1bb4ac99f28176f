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
#include <QProgressDialog>
#include <QScopeGuard>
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

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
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
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        if (m_progress)
            m_progress->deleteLater();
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
    // The work reads nothing of ours, but its result would reach an object that is gone.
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
    // Short exports finish before it would show.
    dialog->setMinimumDuration(400);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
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
        QMetaObject::invokeMethod(this, [progress, done, total] {
            if (progress) {
                progress->setMaximum(total);
                progress->setValue(done);
            }
        });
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
    m_drawing = true;
    const auto drawn = qScopeGuard([this] { m_drawing = false; });
    QPointer<QProgressDialog> progress =
        progressDialog(QStringLiteral("Drawing \u201c%1\u201d\u2026").arg(boardName));
    std::stop_source stop;
    connect(progress, &QProgressDialog::canceled, this, [stop]() mutable { stop.request_stop(); });
    BoardPicture picture(m_store.state(), boardId, m_assets);
    picture.settle();
    PictureOptions options;
    options.format = format;
    options.scale = choice.scale;
    options.grid = choice.grid;
    options.canvas = m_theme.canvas();
    options.gridColor = m_theme.grid();
    if (choice.selectionOnly)
        options.nodeIds = selected;
    const auto written = picture.write(
        *path, options,
        [progress](int done, int total) {
            if (!progress)
                return;
            progress->setMaximum(total);
            progress->setValue(done);
            // Lets the dialog show and its Cancel be pressed between bands.
            QCoreApplication::processEvents();
        },
        stop.get_token());
    if (progress)
        progress->deleteLater();
    if (!written) {
        failed(written.error());
        return;
    }
    done(QStringLiteral("Exported \u201c%1\u201d").arg(QFileInfo(*path).fileName()),
         QFileInfo(*path).absolutePath());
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
