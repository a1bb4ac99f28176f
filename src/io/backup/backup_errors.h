#pragma once

#include <QString>

// The texts a failed backup read reports; the Backup section shows them as they are.
namespace pinora::backup_errors {

inline QString notABackup()
{
    return QStringLiteral("Not a Pinora backup");
}
inline QString newerFormat()
{
    return QStringLiteral("This backup was made by a newer version of Pinora");
}
inline QString damagedBoardData()
{
    return QStringLiteral("The backup\u2019s board data is damaged");
}

} // namespace pinora::backup_errors
