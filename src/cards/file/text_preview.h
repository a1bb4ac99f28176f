#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pinora {

// How much of a file a text preview shows.
inline constexpr int kTextPreviewBytes = 4096;

// Bytes as preview text: UTF-8, with a replacement character for every byte that is not (a
// character cut off at the end is left out); line breaks become "\n" and control characters
// other than tabs show as replacement characters, so binary files read as what they are.
QString decodeTextPreview(const QByteArray& bytes);

// The preview text of a file's first 4096 bytes; nothing when it cannot be read. Blocking.
std::optional<QString> readTextPreview(const QString& path);

} // namespace pinora
