#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// How search compares texts: both sides folded, then plain substring tests over UTF-16 units.
namespace pinora {

// The text with accents and letter case taken out: canonical decomposition, the combining marks
// U+0300 to U+036F removed, lower case. "Résumé" and "RESUME" both give "resume".
QString foldForSearch(QStringView text);

// A folded text as search reads it: one byte per unit when every unit is below 256 (most texts
// once their accents are gone), else its UTF-16 units. Half the memory for the common case, and
// byte searches are the fastest substring test there is.
struct FoldedView {
    const char* units = nullptr;
    qsizetype bytes = 0;
    bool wide = false; // UTF-16 units (2 bytes each), else one byte per unit

    bool isEmpty() const { return bytes == 0; }
};

// A folded text kept in that form.
class FoldedText {
public:
    FoldedText() = default;
    // Keeps a text already folded.
    explicit FoldedText(QStringView folded);
    // Folds a text and keeps it (quicker than folding first).
    static FoldedText ofText(QStringView text);

    FoldedView view() const { return {m_units.constData(), m_units.size(), m_wide}; }
    bool isEmpty() const { return m_units.isEmpty(); }

private:
    QByteArray m_units;
    bool m_wide = false;
};

// The words of what the user typed, folded. No words is the empty query.
class SearchQuery {
public:
    SearchQuery() = default;
    explicit SearchQuery(const QString& typed);

    bool isEmpty() const { return m_words.isEmpty(); }
    // The folded words in the order typed.
    const QStringList& words() const { return m_words; }
    // The words joined with single spaces.
    const QString& joined() const { return m_joined; }

    // 2 when the text starts with the joined query, 1 when it contains every word, else 0 (and
    // always 0 for an empty text).
    int score(FoldedView text) const;
    int score(const FoldedText& text) const { return score(text.view()); }
    int score(QStringView folded) const;

private:
    QStringList m_words;
    QString m_joined;
    // What the tests need: the words without repeats and without those inside a longer word,
    // longest first (the most telling first), as UTF-16 and, when every unit has one, as bytes.
    QStringList m_tests;
    bool m_hasBytes = false;
    QByteArray m_joinedBytes;
    std::vector<QByteArray> m_testBytes;
};

} // namespace pinora
