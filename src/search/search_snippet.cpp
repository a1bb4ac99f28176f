/*
 * Cuts a snippet out of a text around the earliest match of a query word and splits it into marked
 * and unmarked runs. Positions found in the folded text are used as positions in the original,
 * which holds only when folding keeps the length, so each step checks that first.
 */
#include "search/search_snippet.h"

#include "search/search_text.h"

#include <algorithm>
#include <vector>

namespace pinora {

namespace {

// How far a cut may move to reach a space.
constexpr qsizetype kWordReach = 16;

} // namespace

QString Snippet::plainText() const
{
    QString out;
    if (leadingEllipsis)
        out += u'\u2026';
    for (const SnippetRun& r : runs)
        out += r.text;
    if (trailingEllipsis)
        out += u'\u2026';
    return out;
}

Snippet searchSnippet(const QString& text, const QStringList& words, int window)
{
    const QString folded = foldForSearch(text);
    const bool aligned = folded.size() == text.size();

    qsizetype first = -1;
    if (aligned)
        for (const QString& w : words)
            if (const qsizetype at = folded.indexOf(w); at >= 0 && (first < 0 || at < first))
                first = at;

    // A third of the window goes before the first match: with a window of 90, a match at 100
    // starts the cut at 70, then at 61 if the nearest space before it is at 60.
    const qsizetype lead = window / 3;
    qsizetype start = 0;
    if (first > lead) {
        start = std::max<qsizetype>(0, first - lead);
        if (const qsizetype space = text.lastIndexOf(u' ', start); space >= 0 && start - space < kWordReach)
            start = space + 1;
    }
    // The end moves on to the next space within 16 units, so a snippet may run a little past the
    // window.
    qsizetype end = std::min<qsizetype>(start + window, text.size());
    if (end < text.size())
        if (const qsizetype space = text.indexOf(u' ', end); space >= 0 && space - end < kWordReach)
            end = space;

    Snippet snippet;
    snippet.leadingEllipsis = start > 0;
    snippet.trailingEllipsis = end < text.size();
    const QString shown = text.mid(start, end - start);
    if (shown.isEmpty())
        return snippet;

    const QString foldedShown = foldForSearch(shown);
    if (!aligned || words.isEmpty() || foldedShown.size() != shown.size()) {
        snippet.runs << SnippetRun{shown, false};
        return snippet;
    }
    std::vector<bool> marked(size_t(shown.size()), false);
    for (const QString& w : words) {
        for (qsizetype from = 0; from <= foldedShown.size();) {
            const qsizetype at = foldedShown.indexOf(w, from);
            if (at < 0)
                break;
            std::fill(marked.begin() + at, marked.begin() + std::min(at + w.size(), shown.size()), true);
            // The search resumes after the whole match and moves at least one unit, so an empty
            // word cannot stall the loop.
            from = at + std::max<qsizetype>(w.size(), 1);
        }
    }
    qsizetype runStart = 0;
    // Neighbouring units with the same mark form one run: marks 0,0,1,1,0 give three runs.
    for (qsizetype i = 1; i <= shown.size(); ++i)
        if (i == shown.size() || marked[size_t(i)] != marked[size_t(runStart)]) {
            snippet.runs << SnippetRun{shown.mid(runStart, i - runStart), marked[size_t(runStart)]};
            runStart = i;
        }
    return snippet;
}

} // namespace pinora
