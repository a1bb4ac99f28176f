#pragma once

#include <QString>

namespace pinora {

// The extension of a media type, with its dot (".png"); ".bin" for a type we don't know.
QString extensionForMime(const QString& mime);
// The media type of a file name from its last extension, any case;
// "application/octet-stream" when unknown or when the name has no dot.
QString mimeForFileName(const QString& fileName);

} // namespace pinora
