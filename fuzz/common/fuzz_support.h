#pragma once

// What every fuzz target shares (besides LLVMFuzzerInitialize, which starts an offscreen Qt
// application): a way to stop with the offending input shown, and the invariants of the
// records a reader hands on.

#include "document/state.h"

#include <QString>

namespace pinora::fuzz {

// Stops the run with what was wrong and the texts that show it; libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const QString& detail = {}, const QString& more = {});
inline void check(bool ok, const char* what, const QString& detail = {}, const QString& more = {})
{
    if (!ok)
        fail(what, detail, more);
}

// A context with ids "id-1", "id-2" ... (or another prefix) and a fixed time, so every run of an
// input is the same.
ActionContext fixedContext(const QString& prefix = QStringLiteral("id-"));

struct RecordChecks {
    // Every note's and title's HTML is in stored form (normalising it changes nothing).
    bool storedHtml = false;
    // Records an import has just made: card ids unique over all boards, to-do item ids unique
    // in their card, every board and column card opens a board of the set, and every board has
    // a card list.
    bool freshIds = false;
};

// Always: every number of every record is finite and every card's data is of its kind.
void checkRecords(const NodesByBoard& lists, const BoardMap& boards, RecordChecks checks);
void checkBundle(const Bundle& bundle);

// What the views rely on in a loaded and repaired state: the root and current boards are there
// (the current one not a column), recent boards exist, every board has a card list and every
// board or column card opens a board with a parent. Boards no card opens and card lists of
// missing boards may remain: the repair keeps them so nothing stored is lost. input is shown
// on failure.
void checkShowable(const State& s, const QString& input);

} // namespace pinora::fuzz
