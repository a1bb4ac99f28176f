#pragma once

#include "canvas/icons.h"
#include "document/records.h"

#include <QString>

#include <optional>

namespace pinora {

// What a file card shows above its info row.
enum class FilePreview { none, pdf, text };

// The family a file belongs to, which picks its icon.
enum class FileKind { pdf, audio, video, archive, sheet, slides, code, text, other };

// The content type a card goes by: its own, or the one its name implies when it has none
// (older cards).
QString fileContentType(const FileData& file);

// The name's final extension in upper case when it is 1 to 8 letters or digits ("GZ" for
// archive.tar.gz); none otherwise.
std::optional<QString> fileExtensionBadge(const QString& name);

// Which preview a content type gets: PDF pages, plain text for text types and the common
// text-based application types, otherwise none. Parameters after ';' and case are ignored.
FilePreview filePreviewKind(const QString& contentType);

// The kind of a file from its content type and the extension of its name.
FileKind fileKind(const QString& contentType, const QString& name);
Icon fileKindIcon(FileKind kind);

// "512 B", "1.5 KB", "10 KB", "1.0 MB", "5.0 GB".
QString formatFileSize(double bytes);

} // namespace pinora
