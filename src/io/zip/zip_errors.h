#pragma once

#include <QString>

// The texts every ZIP failure reports; the backup screens show them as they are.
namespace pinora::zip_errors {

inline QString tooLarge()
{
    return QStringLiteral("Backup too large for a plain ZIP");
}
inline QString notAZipFile()
{
    return QStringLiteral("Not a ZIP file");
}
inline QString zip64NotSupported()
{
    return QStringLiteral("ZIP64 archives are not supported");
}
inline QString damagedDirectory()
{
    return QStringLiteral("Damaged ZIP central directory");
}
inline QString damagedEntry(const QString& name)
{
    return QStringLiteral("Damaged ZIP entry: ") + name;
}
inline QString unsupportedMethod(int method, const QString& name)
{
    return QStringLiteral("Unsupported ZIP compression method ") + QString::number(method) +
           QStringLiteral(" in ") + name;
}

} // namespace pinora::zip_errors
