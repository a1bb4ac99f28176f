#include "cards/file/file_details.h"

#include "persistence/import_operations.h"
#include "persistence/media_types.h"
#include "support/numbers.h"

#include <QRegularExpression>

#include <cmath>
#include <initializer_list>

namespace pinora {

namespace {

// The media type without parameters, in lower case ("text/plain; charset=utf-8" is text/plain).
QString essence(const QString& contentType)
{
    return contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool containsAny(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

bool oneOf(const QString& text, std::initializer_list<const char*> values)
{
    for (const char* value : values)
        if (text == QLatin1String(value))
            return true;
    return false;
}

// One decimal, rounded half up on the decimal value.
QString oneDecimal(double value)
{
    return QString::number(roundHalfUp(value * 10) / 10, 'f', 1);
}

} // namespace

QString fileContentType(const FileData& file)
{
    return file.mime.isEmpty() ? mimeForFileName(file.name) : file.mime;
}

std::optional<QString> fileExtensionBadge(const QString& name)
{
    static const QRegularExpression extension(QStringLiteral("\\.([A-Za-z0-9]{1,8})$"));
    const QRegularExpressionMatch m = extension.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toUpper();
}

FilePreview filePreviewKind(const QString& contentType)
{
    const QString t = essence(contentType);
    if (t == QLatin1String("application/pdf"))
        return FilePreview::pdf;
    if (t.startsWith(QLatin1String("text/")) ||
        oneOf(t, {"application/json", "application/xml", "application/javascript", "application/x-sh"}))
        return FilePreview::text;
    return FilePreview::none;
}

FileKind fileKind(const QString& contentType, const QString& name)
{
    const QString t = essence(contentType);
    QString e = splitFileName(name).extension.toLower();
    if (!e.isEmpty())
        e.remove(0, 1);
    if (t == QLatin1String("application/pdf"))
        return FileKind::pdf;
    if (t.startsWith(QLatin1String("audio/")))
        return FileKind::audio;
    if (t.startsWith(QLatin1String("video/")))
        return FileKind::video;
    if (containsAny(t, {"zip", "tar", "gzip", "x-7z", "rar", "compressed"}) ||
        oneOf(e, {"zip", "gz", "tgz", "7z", "rar", "dmg"}))
        return FileKind::archive;
    if (containsAny(t, {"sheet", "excel", "csv", "numbers"}) || oneOf(e, {"csv", "xls", "xlsx", "numbers"}))
        return FileKind::sheet;
    if (containsAny(t, {"presentation", "powerpoint", "keynote"}) || oneOf(e, {"ppt", "pptx", "key"}))
        return FileKind::slides;
    if (oneOf(e, {"js", "ts", "tsx", "jsx", "py", "rs", "go", "java", "c", "h", "cpp", "sh", "json", "xml",
                  "yml", "yaml", "css", "html"}))
        return FileKind::code;
    if (t.startsWith(QLatin1String("text/")) || containsAny(t, {"word", "document", "pages", "rtf"}) ||
        oneOf(e, {"doc", "docx", "rtf", "txt", "md", "pages"}))
        return FileKind::text;
    return FileKind::other;
}

Icon fileKindIcon(FileKind kind)
{
    switch (kind) {
    case FileKind::pdf:
    case FileKind::text:
        return Icon::FileText;
    case FileKind::audio:
        return Icon::FileAudio;
    case FileKind::video:
        return Icon::FileVideo;
    case FileKind::archive:
        return Icon::FileArchive;
    case FileKind::sheet:
        return Icon::FileSheet;
    case FileKind::code:
        return Icon::FileCode;
    case FileKind::slides:
    case FileKind::other:
        break;
    }
    return Icon::File;
}

QString formatFileSize(double bytes)
{
    // A size a damaged document gives as negative or not a number reads as 0 B.
    if (!std::isfinite(bytes) || bytes < 0)
        bytes = 0;
    if (bytes < 1024)
        return formatNumberQ(bytes) + QStringLiteral(" B");
    const auto scaled = [](double value, const char* unit) {
        const QString figure = value < 10 ? oneDecimal(value) : formatNumberQ(roundHalfUp(value));
        return figure + QLatin1Char(' ') + QLatin1String(unit);
    };
    const double k = bytes / 1024;
    if (k < 1024)
        return scaled(k, "KB");
    const double m = k / 1024;
    if (m < 1024)
        return scaled(m, "MB");
    return oneDecimal(m / 1024) + QStringLiteral(" GB");
}

} // namespace pinora
