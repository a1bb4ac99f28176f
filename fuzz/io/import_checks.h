#pragma once

// The shared end of the two import targets: made-up outcomes for the pictures an import asks
// for, and the checks on what it hands to the board.

#include "io/import/import_assets.h"
#include "io/import/import_document.h"

#include <QStringList>

namespace pinora::fuzz {

// Each key loads as a picture of a size taken from its hash (0 x 0 included) or fails.
LoadedImages madeUpLoads(const QStringList& keys);

// The result's records hold (see checkBundle), its counts are not negative, and put on a fresh
// board through the store it leaves a sound board tree.
void checkImportResult(const ImportResult& result);

} // namespace pinora::fuzz
