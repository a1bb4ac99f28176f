#pragma once

#include "io/import/import_assets.h"
#include "io/import/import_document.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>

// Running an import from a chosen file to an import result, and putting the result on a board:
// what the settings dialog's Import section and `pinora-cli import` call.
namespace pinora {

class AssetStore;
class BoardStore;

namespace importTexts {
inline const QString reading = QStringLiteral("Reading export…");
inline const QString failed = QStringLiteral("Import failed");
QString fetching(int done, int total); // "Fetching images 3/10"
} // namespace importTexts

// "Imported 3 boards, 12 cards", with "; 2 images could not be fetched" when some failed.
QString importNotice(const ImportResult& result);

struct ImportServices {
    AssetStore* assets = nullptr;
    PreviewNetwork network;
    std::function<ActionContext()> context; // empty: the live context
    ImportProgress progress;                // (done, total) beside the status text, for a progress bar
};

using ImportOutcome = std::expected<ImportResult, QString>;

// Reads the file's text as a board dump ("{" after leading white space) or as a Markdown
// export, loads its pictures and builds the result. Parsing and conversion run in the thread
// pool; status gets "Reading export…", then "Fetching images d/t" while pictures load, and
// "Import failed" when it fails (the reason is logged as "[pinora] import failed" and given
// to done). Call on the thread that runs the event loop; status and done come back on it.
void runImport(const QByteArray& fileText, const ImportServices& services,
               std::function<void(QString)> status, std::function<void(ImportOutcome)> done);

// Puts the result on the board in one undoable step. With a board to open, the top-level cards
// are centred on `centre` and, when `open` is set, that board becomes the current one; without
// one, the cards keep their positions and the board's view moves to zoom 1 with their top-left
// corner 112 right and 72 down. Returns the notice text.
QString insertImportResult(BoardStore& store, const QString& boardId, const ImportResult& result,
                           Point center, bool open = true);

} // namespace pinora
