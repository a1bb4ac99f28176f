#include "persistence/media_types.h"

#include <array>
#include <utility>

namespace pinora {
namespace {

struct Row {
    const char* mime;
    const char* extension;
};

// A type with two rows writes its first extension; both read back as the type.
constexpr std::array<Row, 28> table{{
    {"image/png", ".png"},
    {"image/jpeg", ".jpg"},
    {"image/jpeg", ".jpeg"},
    {"image/gif", ".gif"},
    {"image/webp", ".webp"},
    {"image/svg+xml", ".svg"},
    {"image/avif", ".avif"},
    {"application/pdf", ".pdf"},
    {"text/plain", ".txt"},
    {"text/markdown", ".md"},
    {"text/csv", ".csv"},
    {"application/json", ".json"},
    {"text/html", ".html"},
    {"application/zip", ".zip"},
    {"application/msword", ".doc"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
    {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
    {"application/vnd.ms-powerpoint", ".ppt"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
    {"application/vnd.apple.keynote", ".key"},
    {"application/vnd.apple.pages", ".pages"},
    {"application/vnd.apple.numbers", ".numbers"},
    {"audio/mpeg", ".mp3"},
    {"audio/wav", ".wav"},
    {"audio/mp4", ".m4a"},
    {"video/mp4", ".mp4"},
    {"video/quicktime", ".mov"},
}};

} // namespace

QString extensionForMime(const QString& mime)
{
    for (const auto& row : table)
        if (mime == QLatin1String(row.mime))
            return QLatin1String(row.extension);
    return QStringLiteral(".bin");
}

QString mimeForFileName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    const QString ext = fileName.mid(dot).toLower();
    for (const auto& row : table)
        if (ext == QLatin1String(row.extension))
            return QLatin1String(row.mime);
    return QStringLiteral("application/octet-stream");
}

} // namespace pinora
