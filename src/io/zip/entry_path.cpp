#include "io/zip/entry_path.h"

namespace pinora {

std::optional<QString> safeEntryPath(QStringView name)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const QChar c : name)
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    // A drive letter makes a path absolute on Windows even without a separator.
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return std::nullopt;
    for (const QStringView segment : name.tokenize(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
    }
    return name.toString();
}

} // namespace pinora
