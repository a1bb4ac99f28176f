#include "cli/commands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace pinora::cli {

std::span<const Command> commands()
{
    static const Command list[] = {
        {"preview", "URL [--store] [--proxy P]",
         "print a page's preview metadata as JSON; --store also fetches its picture and icon into the data "
         "folder and prints the LinkPreview record",
         runPreview},
        {"check", "[--data DIR]",
         "read board.json and settings.json as the app does (migrating in memory only) and report what they "
         "hold and any problems; exit 0 sound, 1 problems, 2 unreadable, 3 Pinora is running",
         runCheck},
        {"migrate", "[--data DIR]",
         "write board.json migrated to the current version, keeping a copy of the original first",
         runMigrate},
        {"import", "FILE [--board NAME-or-id] [--data DIR] [--proxy P]",
         "import a Milanote Markdown export or board JSON dump into a board (default: the current one) as "
         "one "
         "change and print what was added; exit 1 failed, 3 Pinora is running",
         runImport},
        {"backup", "export FILE | inspect FILE | restore FILE --yes  [--data DIR]",
         "write a backup archive of the data folder; show what a backup holds; replace the data folder's "
         "boards, settings and images with a backup's; exit 1 failed, 2 usage (or restore without --yes), "
         "3 Pinora is running",
         runBackup},
        {"search", "QUERY [--data DIR] [--json]",
         "find boards by name and cards by their text, best first (at most 50), as the app's search does; "
         "matched words in [brackets], or one JSON object per hit; reads without waiting for Pinora to "
         "close; exit 0 found, 1 nothing found, 2 unreadable",
         runSearch},
        {"export",
         "(BOARD-NAME | BOARD-ID) --format folder|png|pdf|svg --out PATH [--data DIR] [--scale 1|2]",
         "write a board and every board below it as open files (folder: a JSON Canvas file and a Markdown "
         "file per board, sub-boards in folders below, pictures and files in assets/; PATH an empty or new "
         "folder), or the board as a picture (PNG at 1x or 2x, PDF, SVG); reads without waiting for Pinora "
         "to close; exit 1 failed, 2 usage",
         runExport},
    };
    return list;
}

} // namespace pinora::cli

namespace {

void printUsage(QTextStream& out)
{
    out << "usage: pinora-cli <command> [arguments]\n\ncommands:\n";
    for (const auto& c : pinora::cli::commands())
        out << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    // Exports draw figures and cards with the canvas's own code, which needs the GUI machinery;
    // they draw offscreen, so no display is needed.
    const bool draws = argc > 1 && std::strcmp(argv[1], "export") == 0;
    if (draws && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        draws ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QTextStream err(stderr);
    QStringList arguments = app->arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h")) {
        QTextStream out(stdout);
        printUsage(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString name = arguments.takeFirst();
    for (const auto& c : pinora::cli::commands())
        if (name == QLatin1String(c.name))
            return c.run(arguments);
    err << "pinora-cli: unknown command '" << name << "'\n";
    printUsage(err);
    return 2;
}
