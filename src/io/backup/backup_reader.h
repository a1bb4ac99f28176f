#pragma once

#include "document/settings.h"
#include "io/zip/zip_entry.h"

#include <rapidjson/document.h>

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace pinora {

// What the confirmation shows: the manifest's own words, with boards and cards counted from
// board.json whatever the manifest claims.
struct BackupSummary {
    QString app;
    double format = 0;
    QString exportedAt;  // empty when the manifest's is not text
    double storeVersion; // the board data's version; the current one when the manifest has none
    int boards = 0;
    int cards = 0;
};

struct BackupAsset {
    QString id;   // a valid asset id (see isValidAssetId)
    QString mime; // from the entry name's extension
    ZipEntry entry;
};

// A backup read and checked, not yet restored. The archive stays open while it lives.
struct LoadedBackup {
    BackupSummary summary;
    // board.json as stored: the bare saved fields at summary.storeVersion.
    std::shared_ptr<const rapidjson::Document> document;
    std::optional<Settings> settings; // normalised; none when the backup has no settings.json
    std::vector<BackupAsset> assets;
};

// Reads and checks a backup archive. Only the directory and the three JSON entries are read;
// asset bytes wait for the restore. Every check fails here, before anything on the device is
// touched, with a message for the status line.
std::expected<LoadedBackup, QString> readBackup(const QString& path);
std::expected<LoadedBackup, QString> readBackup(const QByteArray& archive);
std::expected<LoadedBackup, QString> readBackup(const std::vector<ZipEntry>& entries);

// Largest entries read whole into memory; anything bigger is refused as damaged rather than
// inflated, since no backup we write comes near them.
inline constexpr std::uint32_t kMaxManifestBytes = 64u * 1024 * 1024;
inline constexpr std::uint32_t kMaxSettingsBytes = 1u * 1024 * 1024;
inline constexpr std::uint32_t kMaxBoardBytes = 1024u * 1024 * 1024;

} // namespace pinora
