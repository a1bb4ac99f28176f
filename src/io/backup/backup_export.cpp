#include "io/backup/backup_export.h"

#include "document/card_geometry.h"
#include "document/document_json.h"
#include "host/host_services.h"
#include "io/zip/zip_file_writer.h"
#include "persistence/asset_store.h"
#include "persistence/media_types.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <vector>

namespace pinora {

namespace {

using PrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

template <typename Writer> void writeText(Writer& w, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

QByteArray bufferBytes(const rapidjson::StringBuffer& buffer)
{
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

struct ExportedAsset {
    QString id;
    QString entryName;
    QString path;
};

int cardCount(const State& state)
{
    size_t cards = 0;
    state.nodesByBoard.forEach([&](const QString&, const NodeList& list) { cards += list.size(); });
    // Cards of kinds this version does not know go into board.json too.
    if (state.extras)
        for (const auto& [board, list] : state.extras->cardsByBoard)
            cards += list.size();
    return int(cards);
}

QByteArray manifestJson(const State& state, const QDateTime& moment, const std::vector<ExportedAsset>& assets)
{
    rapidjson::StringBuffer buffer;
    PrettyWriter w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("app");
    w.String(backup::appName);
    w.Key("format");
    w.Int(backup::formatVersion);
    w.Key("exportedAt");
    writeText(w, moment.toUTC().toString(Qt::ISODateWithMs));
    w.Key("storeVersion");
    w.Int(kBoardDocumentVersion);
    w.Key("boards");
    w.Int(int(state.boards.size()));
    w.Key("cards");
    w.Int(cardCount(state));
    w.Key("assets");
    w.StartArray();
    for (const auto& a : assets) {
        w.StartObject();
        w.Key("id");
        writeText(w, a.id);
        w.Key("path");
        writeText(w, a.entryName);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return bufferBytes(buffer);
}

QByteArray settingsJsonForBackup(const Settings& s)
{
    rapidjson::StringBuffer buffer;
    PrettyWriter w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("canvasBackground");
    writeText(w, s.canvasBackground);
    w.Key("canvasPattern");
    writeText(w, s.canvasPattern);
    w.Key("toolbarPosition");
    writeText(w, s.toolbarPosition);
    w.Key("toolbarIconsOnly");
    w.Bool(s.toolbarIconsOnly);
    w.Key("toolbarOrder");
    w.StartArray();
    for (const QString& tool : s.toolbarOrder)
        writeText(w, tool);
    w.EndArray();
    w.EndObject();
    return bufferBytes(buffer);
}

} // namespace

QStringList exportedAssetIds(const State& state)
{
    QStringList ids;
    QSet<QString> seen;
    state.nodesByBoard.forEach([&](const QString&, const NodeList& list) {
        for (const NodePtr& node : list)
            for (const QString& id : assetIdsOf(*node))
                if (!id.isEmpty() && !seen.contains(id)) {
                    seen.insert(id);
                    ids << id;
                }
    });
    return ids;
}

QString backupFileName(const QDate& localDate)
{
    return QStringLiteral("pinora-backup-") + localDate.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".zip");
}

std::expected<BackupExport, QString> exportBackup(const State& state, const Settings& settings,
                                                  AssetStore& assets, const QString& targetPath,
                                                  const backup::Progress& progress, const QDateTime& moment,
                                                  std::stop_token stop)
{
    const QStringList ids = exportedAssetIds(state);
    const int total = int(ids.size());

    // The manifest leads the archive, so which assets exist is settled before anything is
    // written: one listing, then the path of each asset that is there.
    auto stored = assets.keysSync();
    if (!stored)
        return std::unexpected(stored.error());
    const QSet<QString> present(stored->cbegin(), stored->cend());
    std::vector<ExportedAsset> found;
    found.reserve(size_t(total));
    for (const QString& id : ids) {
        if (!present.contains(id))
            continue;
        const auto path = assets.pathSync(id);
        if (!path || !QFileInfo(*path).isFile())
            continue;
        const QString entryName =
            backup::assetFolder + id + extensionForMime(mimeForFileName(QFileInfo(*path).fileName()));
        found.push_back({id, entryName, *path});
    }

    ZipFileWriter zip(targetPath, moment);
    if (auto r = zip.open(); !r)
        return std::unexpected(r.error());
    if (auto r = zip.addEntry(backup::manifestEntry, manifestJson(state, moment, found)); !r)
        return std::unexpected(r.error());
    if (auto r = zip.addEntry(backup::boardEntry, savedStateJson(state)); !r)
        return std::unexpected(r.error());
    if (auto r = zip.addEntry(backup::settingsEntry, settingsJsonForBackup(settings)); !r)
        return std::unexpected(r.error());

    BackupExport result;
    result.missingAssets = total - int(found.size());
    size_t next = 0;
    for (int i = 0; i < total; ++i) {
        if (stop.stop_requested())
            return std::unexpected(exportCancelled); // the writer removes its temporary file
        if (progress)
            progress(i, total);
        if (next >= found.size() || found[next].id != ids[i])
            continue;
        const ExportedAsset& asset = found[next++];
        QFile source(asset.path);
        if (!source.open(QIODevice::ReadOnly)) {
            // Gone or unreadable since it was listed: counted as missing like any asset the
            // store cannot read. Readers drop manifest items whose entry is not there.
            ++result.missingAssets;
            continue;
        }
        if (auto r = zip.addEntry(asset.entryName, source); !r)
            return std::unexpected(r.error());
        ++result.exportedAssets;
    }
    if (progress)
        progress(total, total);
    if (stop.stop_requested())
        return std::unexpected(exportCancelled);
    if (auto r = zip.commit(); !r)
        return std::unexpected(r.error());
    result.bytes = zip.bytesWritten();
    return result;
}

std::optional<QString> chooseBackupTarget(HostServices& host)
{
    SaveDialogOptions options;
    options.defaultPath = backupFileName();
    options.filterName = QStringLiteral("ZIP");
    options.filterExtensions = {QStringLiteral("zip")};
    return host.saveDialog(options);
}

} // namespace pinora
