#pragma once

#include <QStringView>

namespace pinora {

// Orders two release versions: negative when a is older than b, 0 when equal, positive when
// newer. Anything after the first "-" is ignored (1.2.0-beta equals 1.2.0); each dotted part
// counts by its leading digits (none is 0), and a missing part is 0 (1.2 equals 1.2.0).
int compareVersions(QStringView a, QStringView b);

} // namespace pinora
