#pragma once

#include "io/import/import_assets.h"
#include "io/import/import_document.h"

#include <QByteArray>
#include <QString>

#include <QFuture>

#include <expected>
#include <functional>
#include <memory>

// Running an import from a chosen file to an import result, and putting the result on a board:
// what the settings dialog's Import section and `pinora-cli import` call.
namespace pinora {

class AssetStore;
class BoardStore;

namespace importTexts {
inline const QString reading = QStringLiteral("Reading export…");
inline const QString failed = QStringLiteral("Import failed");
inline const QString cancelled = QStringLiteral("Import cancelled"); // the outcome's error, never shown
QString fetching(int done, int total);                               // "Fetching images 3/10"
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

namespace detail {
struct ImportState;
}

// A running import, for whoever started it: it can be stopped, and waited for before what it
// was given goes away.
class ImportRun {
public:
    ImportRun() = default;
    explicit ImportRun(std::shared_ptr<detail::ImportState> state) : m_state(std::move(state)) {}

    // Stops at the next board or picture: done then gets the error importTexts::cancelled, the
    // status is cleared and nothing is added. Pictures already stored are left to the sweep.
    // Call on the thread that started the import.
    void cancel();
    // Blocks until the import's work in the thread pool has ended.
    void wait();

private:
    std::shared_ptr<detail::ImportState> m_state;
};

// Reads the file's text as a board dump ("{" after leading white space) or as a Markdown
// export, loads its pictures and builds the result. Parsing and conversion run in the thread
// pool; status gets "Reading export…", then "Fetching images d/t" while pictures load, and
// "Import failed" when it fails (the reason is logged as "[pinora] import failed" and given
// to done). Call on the thread that runs the event loop; status and done come back on it, and
// done exactly once.
ImportRun runImport(const QByteArray& fileText, const ImportServices& services,
                    std::function<void(QString)> status, std::function<void(ImportOutcome)> done);

// Puts the result on the board in one undoable step. With a board to open, the top-level cards
// are centred on `centre` and, when `open` is set, that board becomes the current one; without
// one, the cards keep their positions and the board's view moves to zoom 1 with their top-left
// corner 112 right and 72 down. Returns the notice text.
QString insertImportResult(BoardStore& store, const QString& boardId, const ImportResult& result,
                           Point center, bool open = true);

} // namespace pinora
