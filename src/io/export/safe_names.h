#pragma once

#include <QSet>
#include <QString>

namespace pinora {

// A board or file name as a file name that every common file system takes: no control or
// forbidden characters (they become "-"), no leading dots or trailing dots and spaces, no
// device name of Windows ("CON", "nul.txt"), at most kMaxFileNameBytes of UTF-8. fallback
// when nothing is left.
QString safeFileName(const QString& name, const QString& fallback);

inline constexpr int kMaxFileNameBytes = 120;

// The names given out in one folder. Names that differ only in case or in Unicode composition
// are the same file on some systems, so a later one gets " (2)", " (3)"... before its extension.
class FolderNames {
public:
    // Reserves a name without giving it out (a folder the export makes itself).
    void reserve(const QString& name);
    // stem is already safe; extension includes its dot, or is empty.
    QString claim(const QString& stem, const QString& extension = {});

private:
    static QString key(const QString& name);
    QSet<QString> m_taken;
};

} // namespace pinora
