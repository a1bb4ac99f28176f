/*
 * Reads a backup archive's directory, checks its manifest and board JSON, and collects a summary,
 * the normalised settings and the list of assets into a LoadedBackup, without reading any asset
 * bytes. The path and byte overloads only open the archive and pass its entries to the vector
 * overload, which runs every check. Each check returns an error message at the first failure. The
 * helpers readWhole, parseJson and member turn oversized entries, parse errors and absent or
 * non-object members into an error or null instead of letting them reach the checks.
 */
#include "io/backup/backup_reader.h"

#include "document/document_json.h"
#include "io/backup/backup_errors.h"
#include "io/backup/backup_format.h"
#include "io/zip/entry_path.h"
#include "io/zip/zip_errors.h"
#include "io/zip/zip_reader.h"
#include "persistence/asset_store.h"
#include "persistence/media_types.h"
#include "support/json.h"
#include "support/log.h"

#include <rapidjson/error/en.h>

#include <QHash>

namespace pinora {

namespace {

// Refuses an entry as damaged when its directory size is above limit, before anything is inflated;
// otherwise it returns whatever entry.read() gives, including that call's own error.
std::expected<QByteArray, QString> readWhole(const ZipEntry& entry, std::uint32_t limit)
{
    // The directory's size bounds the inflation; this bounds what we agree to hold at all.
    if (entry.size() > limit)
        return std::unexpected(zip_errors::damagedEntry(entry.name()));
    return entry.read();
}

// A parse failure becomes json::describe's text; most callers replace it with their own message,
// and only settings keeps it.
std::expected<rapidjson::Document, QString> parseJson(const QByteArray& text)
{
    rapidjson::Document doc;
    if (const auto parsed = json::parseInto(doc, text); parsed.IsError())
        return std::unexpected(json::describe(parsed));
    return doc;
}

// Returns null both for a missing member and for a value that is not an object, so asset items
// that are not objects are skipped rather than queried.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

} // namespace

std::expected<LoadedBackup, QString> readBackup(const std::vector<ZipEntry>& entries)
{
    // A repeated name: the last entry counts.
    QHash<QString, const ZipEntry*> byName;
    // QHash::insert replaces an existing key, so for entries a, b, a the pointer to the second a
    // is kept.
    for (const ZipEntry& e : entries)
        byName.insert(e.name(), &e);
    const ZipEntry* manifestEntry = byName.value(backup::manifestEntry);
    const ZipEntry* boardEntry = byName.value(backup::boardEntry);
    // Without both the manifest and the board entry, the archive is not taken for a backup at all.
    if (!manifestEntry || !boardEntry)
        return std::unexpected(backup_errors::notABackup());

    // Oversized or unreadable entries keep the ZIP layer's message, while an unparsable manifest
    // is reported as not a backup.
    auto manifestText = readWhole(*manifestEntry, kMaxManifestBytes);
    if (!manifestText)
        return std::unexpected(manifestText.error());
    auto manifest = parseJson(*manifestText);
    if (!manifest)
        return std::unexpected(backup_errors::notABackup());
    // The manifest must name this app as text and carry a numeric format; any other shape,
    // including a root that is not an object, means not a backup.
    const rapidjson::Value* app = member(*manifest, "app");
    const rapidjson::Value* format = member(*manifest, "format");
    if (!app || !app->IsString() || json::str(*app) != QLatin1String(backup::appName) || !format ||
        !format->IsNumber())
        return std::unexpected(backup_errors::notABackup());
    // Only a format above backup::formatVersion gets its own message: if that constant were 2, a
    // manifest with 1 or 2 passes and one with 3 is refused.
    if (format->GetDouble() > backup::formatVersion)
        return std::unexpected(backup_errors::newerFormat());

    LoadedBackup loaded;
    BackupSummary& summary = loaded.summary;
    summary.app = json::str(*app);
    summary.format = format->GetDouble();
    if (const auto* at = member(*manifest, "exportedAt"); at && at->IsString())
        summary.exportedAt = json::str(*at);
    // A missing or non-numeric storeVersion is taken as kBoardDocumentVersion.
    const auto* storeVersion = member(*manifest, "storeVersion");
    summary.storeVersion =
        storeVersion && storeVersion->IsNumber() ? storeVersion->GetDouble() : double(kBoardDocumentVersion);

    auto boardText = readWhole(*boardEntry, kMaxBoardBytes);
    if (!boardText)
        return std::unexpected(boardText.error());
    auto board = parseJson(*boardText);
    if (!board)
        return std::unexpected(backup_errors::damagedBoardData());
    // The board needs object-valued boards and nodesByBoard, plus a string rootBoardId that names
    // one of the boards; anything else is damaged board data.
    const auto* boards = member(*board, "boards");
    const auto* lists = member(*board, "nodesByBoard");
    const auto* root = member(*board, "rootBoardId");
    if (!boards || !boards->IsObject() || !lists || !lists->IsObject() || !root || !root->IsString() ||
        !boards->HasMember(*root))
        return std::unexpected(backup_errors::damagedBoardData());
    // Counts come from board.json itself, and lists that are not arrays add nothing: boards {a, b}
    // with lists {a: [x, y], b: [z]} give 2 boards and 3 cards.
    summary.boards = int(boards->MemberCount());
    for (const auto& m : lists->GetObject())
        if (m.value.IsArray())
            summary.cards += int(m.value.Size());

    // Settings are optional: without the entry, loaded.settings stays empty, but an entry that is
    // present and too large or unparsable fails the whole read.
    if (const ZipEntry* settingsEntry = byName.value(backup::settingsEntry)) {
        auto settingsText = readWhole(*settingsEntry, kMaxSettingsBytes);
        if (!settingsText)
            return std::unexpected(settingsText.error());
        auto settings = parseJson(*settingsText);
        if (!settings)
            return std::unexpected(backup::settingsEntry + QStringLiteral(": ") + settings.error());
        loaded.settings = normalizeSettings(*settings);
    }

    // Assets come only from the manifest's list. Items without a text id and path, or whose path
    // names no entry, are skipped silently, and archive entries the list does not name are
    // ignored.
    if (const auto* assets = member(*manifest, "assets"); assets && assets->IsArray()) {
        for (const auto& item : assets->GetArray()) {
            const auto* id = member(item, "id");
            const auto* path = member(item, "path");
            if (!id || !id->IsString() || !path || !path->IsString())
                continue;
            const QString name = json::str(*path);
            const ZipEntry* entry = byName.value(name);
            if (!entry)
                continue;
            // The id becomes a file name under assets/: only ids of the shape we make get
            // that far, and never one from a name that could leave its folder.
            const QString assetId = json::str(*id);
            if (!isValidAssetId(assetId) || !safeEntryPath(name)) {
                log::warning(QStringLiteral("could not read backup"),
                             QStringLiteral("asset %1 at %2 left out: not a valid asset")
                                 .arg(assetId.left(64), name.left(200)));
                continue;
            }
            // The mime type comes from the path's extension, and the entry is kept so the restore
            // can read its bytes later.
            loaded.assets.push_back({assetId, mimeForFileName(name), *entry});
        }
    }
    // The parsed board moves into a shared const document, so copies of the LoadedBackup share one
    // tree.
    loaded.document = std::make_shared<const rapidjson::Document>(std::move(*board));
    return loaded;
}

std::expected<LoadedBackup, QString> readBackup(const QString& path)
{
    // Archive-level failures return the ZIP reader's error unchanged; only the entry checks add
    // backup messages.
    auto entries = readZipFile(path);
    if (!entries)
        return std::unexpected(entries.error());
    return readBackup(*entries);
}

std::expected<LoadedBackup, QString> readBackup(const QByteArray& archive)
{
    auto entries = readZip(archive);
    if (!entries)
        return std::unexpected(entries.error());
    return readBackup(*entries);
}

} // namespace pinora
