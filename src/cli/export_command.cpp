#include "cli/board_lookup.h"
#include "cli/commands.h"
#include "cli/stored_state.h"

#include "cards/export/board_picture.h"
#include "cards/export/figure_svg.h"
#include "document/state.h"
#include "host/local_host_services.h"
#include "io/export/folder_export.h"
#include "persistence/asset_store.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace pinora::cli {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

} // namespace

// Reads board.json as it is on disk, without the instance lock (the app only ever replaces the
// file whole), and writes nothing into the data folder.
int runExport(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    static const char* usage = "usage: pinora-cli export (BOARD-NAME | BOARD-ID) --format folder|png|pdf|svg "
                               "--out PATH [--data DIR] [--scale 1|2]\n";

    QCommandLineParser parser;
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("What to write."),
                                          QStringLiteral("FORMAT"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Where to write it."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The data folder."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("Pixels per canvas unit (PNG)."),
                                         QStringLiteral("1|2"), QStringLiteral("1"));
    parser.addOptions({formatOption, outOption, dataOption, scaleOption});
    QString problem;
    if (!parser.parse(QStringList{QStringLiteral("pinora-cli")} + arguments))
        problem = parser.errorText();
    else if (parser.positionalArguments().size() != 1)
        problem = QStringLiteral("expected one board name or id");
    else if (!parser.isSet(outOption) || parser.value(outOption).isEmpty())
        problem = QStringLiteral("--out is required");
    else if (parser.value(formatOption) != QLatin1String("folder") &&
             !pictureFormatFromName(parser.value(formatOption)))
        problem = QStringLiteral("--format must be folder, png, pdf or svg");
    else if (parser.value(scaleOption) != QLatin1String("1") &&
             parser.value(scaleOption) != QLatin1String("2"))
        problem = QStringLiteral("--scale must be 1 or 2");
    if (!problem.isEmpty()) {
        err << "pinora-cli export: " << problem << '\n' << usage;
        return kUsage;
    }

    const QString folder = parser.isSet(dataOption)
                               ? QDir(parser.value(dataOption)).absolutePath()
                               : LocalHostServices().resolveDirectory(BaseDirectory::AppData);
    if (!QFileInfo(folder).isDir()) {
        err << "pinora-cli export: there is no data folder at " << folder << '\n';
        return kFailed;
    }
    LocalHostServices host({{BaseDirectory::AppData, folder}, {BaseDirectory::AppLocalData, folder}});
    const auto stored = readStoredState(host);
    if (!stored) {
        err << "pinora-cli export: " << stored.error() << '\n';
        return kFailed;
    }
    const auto board = findBoard(*stored, parser.positionalArguments().first());
    if (!board) {
        err << "pinora-cli export: " << board.error() << '\n';
        return kFailed;
    }

    AssetStore assets(host);
    const QString target = QDir(parser.value(outOption)).absolutePath();
    if (const auto format = pictureFormatFromName(parser.value(formatOption))) {
        if (QFileInfo(target).isDir()) {
            err << "pinora-cli export: " << QDir::toNativeSeparators(target)
                << " is a folder; give a file name\n";
            return kFailed;
        }
        BoardPicture picture(*stored, *board, assets);
        if (!picture.settle())
            err << "pinora-cli export: some pictures were still loading and are drawn as placeholders\n";
        PictureOptions options;
        options.format = *format;
        options.scale = parser.value(scaleOption).toInt();
        const auto written = picture.write(target, options);
        if (!written) {
            err << "pinora-cli export: " << written.error() << '\n';
            return kFailed;
        }
        out << "exported a picture of " << written->size.width() << " x " << written->size.height()
            << (*format == PictureFormat::pdf ? " points" : " pixels") << " to "
            << QDir::toNativeSeparators(target) << '\n';
        return kDone;
    }
    FolderExportSources sources;
    sources.assetFile = [&assets](const QString& id) { return assets.pathSync(id); };
    sources.figureSvg = &figureSvg;
    const auto exported = exportBoardFolder(*stored, *board, target, sources);
    if (!exported) {
        err << "pinora-cli export: " << exported.error() << '\n';
        return kFailed;
    }
    for (const QString& line : exported->problems)
        err << "pinora-cli export: " << line << '\n';
    out << "exported " << exported->boards << (exported->boards == 1 ? " board" : " boards") << " as "
        << exported->files << " files to " << QDir::toNativeSeparators(target) << '\n';
    return kDone;
}

} // namespace pinora::cli
