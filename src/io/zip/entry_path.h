#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pinora {

// An archive's entry name as a relative file path that cannot leave the folder it is
// extracted into, or nothing when the name is unsafe: empty, absolute ("/x", "C:x", "\\x"),
// with a "." or ".." segment, an empty segment (so no directory entries "x/"), a backslash
// (a separator on Windows), or a control character. The path is the name unchanged.
std::optional<QString> safeEntryPath(QStringView name);

} // namespace pinora
