/*
 * Gives the import targets made-up picture outcomes that depend only on each key, and checks an
 * import's result twice. First the bundle and counts are checked on their own. Then the result is
 * inserted into a store holding just a fresh home board, and the board tree and records are
 * checked with fresh ids and stored HTML.
 */
#include "import_checks.h"

#include "../common/fuzz_support.h"
#include "document/board_store.h"
#include "document/document_check.h"
#include "io/import/import_operation.h"

#include <QHash>

namespace pinora::fuzz {

LoadedImages madeUpLoads(const QStringList& keys)
{
    LoadedImages images;
    for (const QString& key : keys) {
        // The fixed seed gives each key the same outcome on every run; a hash divisible by 5 is a
        // failed load.
        const size_t h = qHash(key, size_t(7));
        if (h % 5 == 0) {
            images.insert(key, std::nullopt);
            continue;
        }
        const double w = double((h >> 3) % 3000), hgt = double((h >> 17) % 3000);
        images.insert(
            key,
            LoadedImage{
                QStringLiteral("0b4c1a52-1111-4e5e-9a4c-%1").arg(h % 1000000000000, 12, 10, QLatin1Char('0')),
                w, hgt});
    }
    return images;
}

void checkImportResult(const ImportResult& result)
{
    checkBundle(result.bundle);
    check(result.boardCount >= 0 && result.cardCount >= 0 && result.failedImages >= 0, "a negative count");
    if (result.rootBoardId)
        check(result.bundle.boards.contains(*result.rootBoardId), "the board to open is not imported",
              *result.rootBoardId);

    // The home- prefix keeps the home board's ids apart from the id- ids that the import targets'
    // fixedContext() gives.
    const ActionContext ctx = fixedContext(QStringLiteral("home-"));
    BoardStore store(initialState(ctx), [ctx] { return ctx; });
    const QString home = store.state().rootBoardId;
    insertImportResult(store, home, result, Point{400, 300});
    const QStringList problems = treeProblems(store.state());
    check(problems.isEmpty(), "the imported boards break the board tree",
          problems.join(QStringLiteral("; ")));
    checkRecords(store.state().nodesByBoard, store.state().boards, {.storedHtml = true, .freshIds = true});
}

} // namespace pinora::fuzz
