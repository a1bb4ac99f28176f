#pragma once

#include "io/zip/zip_entry.h"
#include "io/zip/zip_source.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>
#include <vector>

namespace pinora {

// Reads an archive's central directory: the entries in directory order, each able to read
// its bytes later. Nothing but the last 65,557 bytes and the directory itself is read.
// A repeated name is just another entry; look-ups by name take the last one.
std::expected<std::vector<ZipEntry>, QString> readZip(std::shared_ptr<const ZipSource> archive);
std::expected<std::vector<ZipEntry>, QString> readZip(QByteArray archive);
// The file stays open as long as an entry of it lives.
std::expected<std::vector<ZipEntry>, QString> readZipFile(const QString& path);

} // namespace pinora
