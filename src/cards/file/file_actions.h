#pragma once

#include "document/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace pinora {

class AssetStore;

// What the native save dialog is asked for: the suggested name and at most one filter.
struct SaveRequest {
    QString defaultPath;
    QString filterName; // empty for no filter
    QStringList extensions;
};

// The host services the file commands use, handed in by the application.
struct FileHost {
    // Opens a file of the data folder with its default application.
    std::function<std::expected<void, QString>(const QString& path)> openPath;
    // The native save dialog: the chosen path, or nothing when cancelled.
    std::function<std::optional<QString>(const SaveRequest& request)> chooseSavePath;
    // Writes bytes to a path the save dialog gave.
    std::function<std::expected<void, QString>(const QString& path, const QByteArray& bytes)> writeFile;
};

// Opens the card's file with the system's default application; nothing without an asset.
void openFileWithSystem(const FileData& file, AssetStore& assets, const FileHost& host);

// Asks where to save a copy of the card's file and writes it there; nothing without an asset.
// The bytes are read off the UI thread; done (optional) hears whether a copy was written.
void saveFileCopy(const FileData& file, AssetStore& assets, const FileHost& host,
                  std::function<void(bool saved)> done = {});

// The save dialog for bytes under a file name, with a filter for the name's extension (letters
// and digits) named by it in upper case; writes the bytes to the chosen path. False when
// cancelled or the write fails.
bool saveBytesAs(const QByteArray& bytes, const QString& fileName, const FileHost& host);

} // namespace pinora
