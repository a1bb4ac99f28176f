#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The part of a text a search result shows, with what matched marked.
namespace pinora {

struct SnippetRun {
    QString text;
    bool marked = false;
    bool operator==(const SnippetRun&) const = default;
};

struct Snippet {
    bool leadingEllipsis = false;  // the text goes on before the runs
    bool trailingEllipsis = false; // and after them
    QList<SnippetRun> runs;        // the shown text in order, marked where a query word matched

    // The shown text with its ellipses, without marks.
    QString plainText() const;
};

inline constexpr int kSnippetWindow = 90;

// Up to a window of the text around the first place a word occurs, widened or narrowed to word
// boundaries nearby. Marks are set only when the folded text lines up with the text unit for
// unit (texts whose folding changes their length, such as Korean syllables, are shown unmarked
// from their start). words are folded query words.
Snippet searchSnippet(const QString& text, const QStringList& words, int window = kSnippetWindow);

} // namespace pinora
