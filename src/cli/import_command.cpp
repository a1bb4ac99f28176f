#include "cli/board_lookup.h"
#include "cli/commands.h"

#include "document/board_store.h"
#include "document/document_json.h"
#include "host/http_service.h"
#include "host/instance_lock.h"
#include "host/local_host_services.h"
#include "io/import/import_operation.h"
#include "persistence/asset_store.h"
#include "persistence/board_document.h"
#include "persistence/data_folder_store.h"
#include "richtext/stored_html.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <optional>

namespace pinora::cli {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kRefused = 3;

// The window Pinora first opens with: an import lands in the middle of the board's saved view
// as if that window were showing it.
constexpr double kWindowWidth = 1280;
constexpr double kWindowHeight = 820;

} // namespace

int runImport(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    static const char* usage =
        "usage: pinora-cli import FILE [--board NAME-or-id] [--data DIR] [--proxy P]\n";

    QCommandLineParser parser;
    const QCommandLineOption boardOption(QStringLiteral("board"), QStringLiteral("The board to import into."),
                                         QStringLiteral("NAME-or-id"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The data folder."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption proxyOption(QStringLiteral("proxy"), QStringLiteral("HTTP proxy for pictures."),
                                         QStringLiteral("P"));
    parser.addOptions({boardOption, dataOption, proxyOption});
    if (!parser.parse(QStringList{QStringLiteral("pinora-cli")} + arguments) ||
        parser.positionalArguments().size() != 1) {
        err << "pinora-cli import: "
            << (parser.errorText().isEmpty() ? QStringLiteral("expected one file") : parser.errorText())
            << '\n'
            << usage;
        return kUsage;
    }
    const QString file = parser.positionalArguments().first();
    const QString folder = parser.isSet(dataOption)
                               ? QDir(parser.value(dataOption)).absolutePath()
                               : LocalHostServices().resolveDirectory(BaseDirectory::AppData);

    auto lock = InstanceLock::acquire(folder);
    if (!lock) {
        err << "pinora-cli import: " << lock.error() << '\n';
        return kRefused;
    }

    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        err << "pinora-cli import: could not read " << file << ": " << input.errorString() << '\n';
        return kFailed;
    }
    QByteArray text = input.readAll();

    LocalHostServices host({{BaseDirectory::AppData, folder}, {BaseDirectory::AppLocalData, folder}});
    DataFolderStore data(host);
    if (auto opened = data.open(); !opened) {
        err << "pinora-cli import: could not read the data folder: " << opened.error() << '\n';
        return kFailed;
    }
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const BoardLoad load = loadBoardDocument(data.getItem(DataFolderStore::boardKey),
                                             initialState(liveContext()), &plainTextToNoteHtml, now);
    // The app keeps a copy of a damaged or newer document before it writes anything; here we
    // would overwrite it, so we leave it alone.
    if (load.outcome == BoardLoad::Outcome::refused) {
        err << "pinora-cli import: board.json cannot be read (" << load.error << "); nothing was imported\n";
        return kFailed;
    }
    if (load.damaged() || load.newer()) {
        err << "pinora-cli import: board.json "
            << (load.newer() ? "was written by a newer Pinora" : "needs repairs")
            << "; open it in Pinora (or run pinora-cli check) first; nothing was imported\n";
        return kFailed;
    }

    QString target = load.state.currentBoardId;
    if (parser.isSet(boardOption)) {
        const auto found = findBoard(load.state, parser.value(boardOption));
        if (!found) {
            err << "pinora-cli import: " << found.error() << '\n';
            return kFailed;
        }
        target = *found;
    }

    NetworkHttpService http;
    AssetStore assets(host);
    ImportServices services;
    services.assets = &assets;
    services.network.http = &http;
    if (parser.isSet(proxyOption))
        services.network.proxy = parser.value(proxyOption);

    std::optional<ImportOutcome> outcome;
    QString lastStatus;
    runImport(
        text, services,
        [&](const QString& status) {
            if (status != lastStatus)
                err << status << '\n';
            err.flush();
            lastStatus = status;
        },
        [&](ImportOutcome result) {
            outcome = std::move(result);
            QCoreApplication::exit(0);
        });
    text = {}; // the import holds what it still needs
    if (!outcome)
        QCoreApplication::exec();
    if (!*outcome) {
        err << "pinora-cli import: " << importTexts::failed << ": " << outcome->error() << '\n';
        return kFailed;
    }

    BoardStore store(load.state);
    const Viewport view = load.state.viewportByBoard.value(target, Viewport{});
    const double zoom = view.zoom > 0 ? view.zoom : 1;
    const Point center{(kWindowWidth / 2 - view.x) / zoom, (kWindowHeight / 2 - view.y) / zoom};
    const QString notice = insertImportResult(store, target, **outcome, center, false);
    // The store made its own cards from the result: it goes before the document is written.
    outcome.reset();

    QString failure;
    QObject::connect(&data, &DataFolderStore::fileFailed, [&](const QString& name, const QString& error) {
        failure = name + QStringLiteral(": ") + error;
    });
    data.setItem(DataFolderStore::boardKey, boardDocumentJson(store.state()));
    data.waitForIdle();
    QCoreApplication::sendPostedEvents(); // the outcome of each write arrives as a queued call
    if (!failure.isEmpty()) {
        err << "pinora-cli import: could not write " << failure << '\n';
        return kFailed;
    }
    out << notice << '\n';
    return kDone;
}

} // namespace pinora::cli
