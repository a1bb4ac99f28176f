#include "cli/commands.h"

#include "document/board_store.h"
#include "document/document_json.h"
#include "document/settings.h"
#include "host/instance_lock.h"
#include "host/local_host_services.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_reader.h"
#include "io/backup/backup_restore.h"
#include "io/backup/backup_status.h"
#include "io/zip/zip_reader.h"
#include "persistence/asset_references.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/board_document.h"
#include "persistence/data_folder_store.h"
#include "richtext/stored_html.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <optional>

namespace pinora::cli {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kRefused = 3;

const char* usage = "usage: pinora-cli backup export FILE [--data DIR]\n"
                    "       pinora-cli backup inspect FILE [--verify] [--data DIR]\n"
                    "       pinora-cli backup restore FILE --yes [--data DIR]\n";

struct Options {
    QString action;
    QString file;
    QString folder;
    bool yes = false;
    bool verify = false;
};

std::optional<Options> parse(const QStringList& arguments, QTextStream& err)
{
    QCommandLineParser parser;
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The data folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("Replace everything without asking."));
    const QCommandLineOption verify(QStringLiteral("verify"),
                                    QStringLiteral("Read every entry and check its CRC-32 and length."));
    parser.addOptions({data, yes, verify});
    const QStringList actions{QStringLiteral("export"), QStringLiteral("inspect"), QStringLiteral("restore")};
    if (!parser.parse(QStringList{QStringLiteral("pinora-cli")} + arguments) ||
        parser.positionalArguments().size() != 2 || !actions.contains(parser.positionalArguments().first())) {
        err << "pinora-cli backup: "
            << (parser.errorText().isEmpty() ? QStringLiteral("expected an action and a file")
                                             : parser.errorText())
            << '\n'
            << usage;
        return std::nullopt;
    }
    Options o;
    o.action = parser.positionalArguments().at(0);
    o.file = parser.positionalArguments().at(1);
    o.folder = parser.isSet(data) ? QDir(parser.value(data)).absolutePath()
                                  : LocalHostServices().resolveDirectory(BaseDirectory::AppData);
    o.yes = parser.isSet(yes);
    o.verify = parser.isSet(verify);
    return o;
}

std::map<BaseDirectory, QString> rootsFor(const QString& folder)
{
    return {{BaseDirectory::AppData, folder}, {BaseDirectory::AppLocalData, folder}};
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Progress on standard error, about every tenth of the way, so a large library shows it moves
// without a line per picture.
backup::Progress progressPrinter(QTextStream& err, QString (*text)(int, int))
{
    return [&err, text, last = -1](int done, int total) mutable {
        const int step = total > 0 ? done * 10 / total : 10;
        if (total == 0 || step == last)
            return;
        last = step;
        err << text(done, total) << '\n';
        err.flush();
    };
}

int runExport(const Options& o, QTextStream& out, QTextStream& err)
{
    if (!QFileInfo(o.folder).isDir()) {
        err << "pinora-cli backup export: there is no data folder at " << o.folder << '\n';
        return kFailed;
    }
    // Reading only: Pinora may be running, and its documents reach the disk whole (written
    // beside and renamed), so what is read is always a complete document.
    LocalHostServices host(rootsFor(o.folder));
    DataFolderStore folder(host);
    if (auto opened = folder.open(); !opened) {
        err << "pinora-cli backup export: could not read the data folder: " << opened.error() << '\n';
        return kFailed;
    }
    const BoardLoad load = loadBoardDocument(folder.getItem(DataFolderStore::boardKey),
                                             initialState(liveContext()), &plainTextToNoteHtml, now());
    if (load.outcome == BoardLoad::Outcome::refused) {
        err << "pinora-cli backup export: board.json cannot be read (" << load.error
            << "); nothing was written\n";
        return kFailed;
    }
    const Settings settings = loadSettings(folder.getItem(DataFolderStore::settingsKey)).settings;
    AssetStore assets(host);

    QString target = QDir(o.file).absolutePath();
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(backupFileName());
    err << backup_status::packing() << '\n';
    err.flush();
    auto exported = exportBackup(load.state, settings, assets, target,
                                 progressPrinter(err, &backup_status::packingProgress));
    if (!exported) {
        err << "pinora-cli backup export: " << backup_status::exportFailed() << ": " << exported.error()
            << '\n';
        return kFailed;
    }
    out << backup_status::saved(exported->missingAssets) << ": " << target << '\n';
    return kDone;
}

// The number of boards the data folder holds now, for the confirmation; nothing when there is
// no readable document.
std::optional<int> boardsOnDevice(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    LocalHostServices host(rootsFor(folder));
    auto bytes = host.readFile(QStringLiteral("board.json"));
    if (!bytes)
        return std::nullopt;
    const BoardLoad load = loadBoardDocument(std::optional<QByteArray>(*bytes), initialState(liveContext()),
                                             &plainTextToNoteHtml, now());
    if (load.outcome == BoardLoad::Outcome::refused)
        return std::nullopt;
    return int(load.state.boards.size());
}

void printSummary(const LoadedBackup& backup, const QString& folder, QTextStream& out)
{
    out << backup_status::backupHolds(backup) << '\n';
    out << backup_status::replacesEverything(boardsOnDevice(folder).value_or(0)) << '\n';
    out << "settings: " << (backup.settings ? "included" : "none (the current settings stay)") << '\n';
}

// Every entry read through, so its CRC-32 and length are checked, the bytes thrown away.
int verifyEntries(const std::vector<ZipEntry>& entries, QTextStream& out, QTextStream& err)
{
    const int total = int(entries.size());
    auto report = progressPrinter(err, [](int done, int all) {
        return QStringLiteral("Verifying entries ") + QString::number(done) + QLatin1Char('/') +
               QString::number(all);
    });
    quint64 bytes = 0;
    for (int i = 0; i < total; ++i) {
        report(i, total);
        if (auto r = entries[size_t(i)].verify(); !r) {
            err << "pinora-cli backup inspect: " << r.error() << '\n';
            return kFailed;
        }
        bytes += entries[size_t(i)].size();
    }
    report(total, total);
    out << "verified " << total << " entries, " << QLocale::system().formattedDataSize(qint64(bytes)) << '\n';
    return kDone;
}

int runInspect(const Options& o, QTextStream& out, QTextStream& err)
{
    auto entries = readZipFile(o.file);
    std::expected<LoadedBackup, QString> backup =
        entries ? readBackup(*entries)
                : std::expected<LoadedBackup, QString>(std::unexpected(entries.error()));
    if (!backup) {
        err << "pinora-cli backup inspect: " << backup_status::readFailed(backup.error()) << '\n';
        return kFailed;
    }
    printSummary(*backup, o.folder, out);
    return o.verify ? verifyEntries(*entries, out, err) : kDone;
}

int runRestore(const Options& o, QTextStream& out, QTextStream& err)
{
    auto backup = readBackup(o.file);
    if (!backup) {
        err << "pinora-cli backup restore: " << backup_status::readFailed(backup.error()) << '\n';
        return kFailed;
    }
    if (!o.yes) {
        printSummary(*backup, o.folder, out);
        err << "pinora-cli backup restore: add --yes to replace everything\n";
        return kUsage;
    }
    auto lock = InstanceLock::acquire(o.folder);
    if (!lock) {
        err << "pinora-cli backup restore: " << lock.error() << '\n';
        return kRefused;
    }
    LocalHostServices host(rootsFor(o.folder));
    DataFolderStore folder(host);
    if (auto opened = folder.open(); !opened) {
        err << "pinora-cli backup restore: could not read the data folder: " << opened.error() << '\n';
        return kFailed;
    }
    // What is replaced is kept when the app could not have read it all (or a newer version
    // wrote it): that document is not ours to throw away.
    const std::optional<QByteArray> original = folder.getItem(DataFolderStore::boardKey);
    const BoardLoad current =
        loadBoardDocument(original, initialState(liveContext()), &plainTextToNoteHtml, now());
    if (original && (current.damaged() || current.newer())) {
        auto copy = keepBoardCopy(folder, *original,
                                  current.newer() ? QStringLiteral("newer") : QStringLiteral("damaged"));
        if (!copy) {
            err << "pinora-cli backup restore: could not keep a copy of board.json (" << copy.error() << "); "
                << backup_status::restoreFailed() << '\n';
            return kFailed;
        }
        if (*copy)
            out << "the board.json replaced was kept as " << **copy << '\n';
    }

    BoardStore board(current.state);
    SettingsStore settings(loadSettings(folder.getItem(DataFolderStore::settingsKey)).settings);
    AssetStore assets(host);
    err << backup_status::restoring() << '\n';
    err.flush();
    auto restored = restoreBackup(*backup, board, settings, assets, nullptr,
                                  progressPrinter(err, &backup_status::restoringProgress));
    if (!restored) {
        err << "pinora-cli backup restore: " << backup_status::restoreFailed(restored.error()) << '\n';
        return kFailed;
    }

    QString failure;
    QObject::connect(&folder, &DataFolderStore::fileFailed, [&](const QString& file, const QString& error) {
        failure = file + QStringLiteral(": ") + error;
    });
    folder.setItem(DataFolderStore::boardKey, boardDocumentJson(board.state()));
    if (backup->settings)
        folder.setItem(DataFolderStore::settingsKey, settingsJson(settings.settings()));
    folder.waitForIdle();
    QCoreApplication::sendPostedEvents(); // the outcome of each write arrives as a queued call
    if (!failure.isEmpty()) {
        err << "pinora-cli backup restore: could not write " << failure << '\n';
        return kFailed;
    }

    // The sweep the app would run shortly after: assets nothing refers to any more go.
    AssetSweep sweep(assets, [&] { return referencedAssetIds(board.state(), board.history()); });
    auto removed = sweep.runNow();
    if (!removed)
        err << "pinora-cli backup restore: could not remove unused assets: " << removed.error() << '\n';
    out << "restored " << backup->summary.boards << " boards, " << backup->summary.cards << " cards and "
        << backup->assets.size() << " images";
    if (removed && !removed->isEmpty())
        out << "; " << removed->size() << " unused assets removed";
    out << '\n';
    return kDone;
}

} // namespace

int runBackup(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto options = parse(arguments, err);
    if (!options)
        return kUsage;
    if (options->action == QLatin1String("export"))
        return runExport(*options, out, err);
    if (options->action == QLatin1String("inspect"))
        return runInspect(*options, out, err);
    return runRestore(*options, out, err);
}

} // namespace pinora::cli
