#include "cli/commands.h"

#include "document/card_geometry.h"
#include "document/document_json.h"
#include "document/node_types.h"
#include "document/settings.h"
#include "host/instance_lock.h"
#include "host/local_host_services.h"
#include "persistence/board_document.h"
#include "persistence/data_folder_store.h"
#include "richtext/stored_html.h"
#include "support/numbers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <map>
#include <optional>

namespace pinora::cli {

namespace {

// Exit statuses of check and migrate.
constexpr int kSound = 0;
constexpr int kProblems = 1;
constexpr int kUnreadable = 2;
constexpr int kRefused = 3;

struct DataOptions {
    QString folder;
};

// Parses "[--data DIR]"; on a usage error prints it and returns nothing.
std::optional<DataOptions> parseDataOption(const char* command, const QStringList& arguments,
                                           QTextStream& err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("pinora-cli %1").arg(QLatin1String(command)));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("The data folder (default: the app's)."),
                                  QStringLiteral("DIR"));
    parser.addOption(data);
    if (!parser.parse(QStringList{QStringLiteral("pinora-cli")} + arguments) ||
        !parser.positionalArguments().isEmpty()) {
        err << "pinora-cli " << command << ": "
            << (parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText())
            << '\n'
            << "usage: pinora-cli " << command << " [--data DIR]\n";
        return std::nullopt;
    }
    DataOptions options;
    options.folder = parser.isSet(data) ? QDir(parser.value(data)).absolutePath()
                                        : LocalHostServices().resolveDirectory(BaseDirectory::AppData);
    return options;
}

std::map<BaseDirectory, QString> rootsFor(const QString& folder)
{
    return {{BaseDirectory::AppData, folder}, {BaseDirectory::AppLocalData, folder}};
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString versionText(const BoardLoad& load)
{
    return load.storedVersion ? formatNumberQ(*load.storedVersion) : QStringLiteral("(none)");
}

} // namespace

int runCheck(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto options = parseDataOption("check", arguments, err);
    if (!options)
        return kUnreadable;
    if (!QFileInfo(options->folder).isDir()) {
        err << "pinora-cli check: there is no data folder at " << options->folder << '\n';
        return kUnreadable;
    }
    auto lock = InstanceLock::acquire(options->folder);
    if (!lock) {
        err << "pinora-cli check: " << lock.error() << '\n';
        return kRefused;
    }
    LocalHostServices host(rootsFor(options->folder));
    auto read = [&](const QString& name) -> std::expected<std::optional<QByteArray>, QString> {
        auto exists = host.exists(name);
        if (!exists)
            return std::unexpected(exists.error());
        if (!*exists)
            return std::optional<QByteArray>();
        auto bytes = host.readFile(name);
        if (!bytes)
            return std::unexpected(bytes.error());
        return std::optional<QByteArray>(*bytes);
    };
    const auto boardText = read(QStringLiteral("board.json"));
    const auto settingsText = read(QStringLiteral("settings.json"));
    out << "data folder: " << options->folder << '\n';
    if (!boardText || !settingsText) {
        err << "pinora-cli check: could not read " << (!boardText ? boardText.error() : settingsText.error())
            << '\n';
        return kUnreadable;
    }

    const BoardLoad load =
        loadBoardDocument(*boardText, initialState(liveContext()), &plainTextToNoteHtml, now(), true);
    if (!*boardText) {
        out << "board.json: none (Pinora would start with an empty Home board)\n";
    } else if (load.outcome == BoardLoad::Outcome::refused) {
        out << "board.json: cannot be read: " << load.error << '\n';
        return kUnreadable;
    } else {
        out << "board.json: version " << versionText(load);
        if (load.outcome == BoardLoad::Outcome::migrated)
            out << " (migrated to " << kBoardDocumentVersion << " in memory; pinora-cli migrate writes it)";
        out << '\n';
    }

    // What could not be read, then the tree as stored (the repairs the app would make follow
    // from these, so they are not listed again).
    QStringList problems = load.problems + load.treeProblems;

    const State& s = load.state;
    int columns = 0;
    s.boards.forEach([&](const QString&, const BoardPtr& b) { columns += b->isColumn() ? 1 : 0; });
    out << "boards: " << s.boards.size() << " (" << columns << " of them columns)\n";

    std::map<int, int> byKind;
    size_t cards = 0;
    std::map<QString, QString> assets; // asset id -> a card that refers to it
    s.nodesByBoard.forEach([&](const QString& boardId, const NodeList& list) {
        for (const NodePtr& n : list) {
            ++cards;
            ++byKind[int(n->type)];
            for (const QString& id : assetIdsOf(*n))
                assets.emplace(id, QStringLiteral("card %1 on board %2").arg(n->id, boardId));
        }
    });
    size_t unknownKinds = 0;
    if (s.extras)
        for (const auto& [board, list] : s.extras->cardsByBoard)
            unknownKinds += list.size();
    out << "cards: " << cards << '\n';
    for (const auto& [kind, count] : byKind)
        out << "  " << nodeTypeName(NodeType(kind)) << ": " << count << '\n';
    if (unknownKinds)
        out << "  of kinds this version does not know (kept as they are): " << unknownKinds << '\n';

    // An asset's file is its id followed by the extension of its media type.
    QSet<QString> stored;
    if (auto entries = host.readDir(QStringLiteral("assets"))) {
        for (const auto& e : *entries)
            if (e.isFile) {
                stored.insert(e.name);
                stored.insert(e.name.section(u'.', 0, 0));
            }
    }
    int present = 0;
    QStringList missing;
    for (const auto& [id, where] : assets) {
        if (stored.contains(id) || stored.contains(id.section(u'.', 0, 0)))
            ++present;
        else
            missing << QStringLiteral("asset %1 is missing (%2)").arg(id, where);
    }
    out << "assets: " << assets.size() << " referenced, " << present << " present, " << missing.size()
        << " missing\n";
    problems += missing;

    const SettingsLoad settings = loadSettings(*settingsText);
    if (!*settingsText)
        out << "settings.json: none (the defaults apply)\n";
    else
        out << "settings.json: " << (settings.problems.isEmpty() ? "sound" : "with problems") << '\n';
    for (const QString& p : settings.problems)
        problems << QStringLiteral("settings: %1").arg(p);

    if (problems.isEmpty()) {
        out << "no problems found\n";
        return kSound;
    }
    out << "problems found: " << problems.size() << '\n';
    for (const QString& p : problems)
        out << "  - " << p << '\n';
    return kProblems;
}

int runMigrate(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto options = parseDataOption("migrate", arguments, err);
    if (!options)
        return kUnreadable;
    if (!QFileInfo(options->folder).isDir()) {
        err << "pinora-cli migrate: there is no data folder at " << options->folder << '\n';
        return kUnreadable;
    }
    auto lock = InstanceLock::acquire(options->folder);
    if (!lock) {
        err << "pinora-cli migrate: " << lock.error() << '\n';
        return kRefused;
    }
    LocalHostServices host(rootsFor(options->folder));
    DataFolderStore folder(host);
    if (auto opened = folder.open(); !opened) {
        err << "pinora-cli migrate: could not read the data folder: " << opened.error() << '\n';
        return kUnreadable;
    }
    const std::optional<QByteArray> original = folder.getItem(DataFolderStore::boardKey);
    if (!original) {
        out << "board.json: none; nothing to migrate\n";
        return kSound;
    }
    const BoardLoad load =
        loadBoardDocument(original, initialState(liveContext()), &plainTextToNoteHtml, now());
    if (load.outcome == BoardLoad::Outcome::refused) {
        err << "pinora-cli migrate: board.json cannot be read (" << load.error << "); nothing was written\n";
        return kUnreadable;
    }
    if (load.outcome == BoardLoad::Outcome::loaded && !load.damaged()) {
        out << "board.json is already version " << kBoardDocumentVersion << "; nothing to do\n";
        return kSound;
    }
    auto copy = keepBoardCopy(folder, *original, QStringLiteral("original"));
    if (!copy) {
        err << "pinora-cli migrate: could not keep a copy of board.json (" << copy.error()
            << "); nothing was written\n";
        return kProblems;
    }
    QString failure;
    QObject::connect(&folder, &DataFolderStore::fileFailed, [&](const QString& file, const QString& error) {
        failure = file + QStringLiteral(": ") + error;
    });
    folder.setItem(DataFolderStore::boardKey, boardDocumentJson(load.state));
    folder.waitForIdle();
    QCoreApplication::sendPostedEvents(); // the outcome of each write arrives as a queued call
    if (!failure.isEmpty()) {
        err << "pinora-cli migrate: could not write " << failure << '\n';
        return kProblems;
    }
    out << "board.json: version " << versionText(load) << " written as version " << kBoardDocumentVersion
        << '\n';
    out << "the original was kept as " << (*copy ? **copy : QStringLiteral("an earlier identical copy"))
        << '\n';
    for (const QString& p : load.problems + load.repairs)
        out << "  repaired: " << p << '\n';
    return kSound;
}

} // namespace pinora::cli
