#include "search/search_text.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pinora {

namespace {

constexpr char16_t kFirstMark = 0x0300;
constexpr char16_t kLastMark = 0x036f;
// Above this many words the query is only freed of repeats: dropping words found inside longer
// ones costs a test per pair.
constexpr qsizetype kInnerWordLimit = 64;

// Below this unit, outside Greek, a text folds one unit at a time: decomposing a letter there
// gives that letter's base and marks, the only marks that decomposition reorders are the ones
// folding removes (U+0300 to U+036F), and lower case needs no context. Greek is left out for its
// final sigma; everything else takes the whole road through Unicode normalisation.
constexpr char16_t kUnitFoldLimit = 0x0530;
constexpr char16_t kGreekFirst = 0x0370;
constexpr char16_t kGreekLast = 0x03ff;
constexpr int kWholeText = -1; // this unit needs the whole text folded at once
constexpr int kDropped = -2;   // this unit folds to nothing

QString foldWhole(QStringView text)
{
    QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QChar* d = decomposed.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char16_t u = d[i].unicode();
        if (u < kFirstMark || u > kLastMark)
            d[kept++] = d[i];
    }
    decomposed.truncate(kept);
    return std::move(decomposed).toLower();
}

// What each unit below kUnitFoldLimit folds to, worked out once by folding it alone.
const std::array<int, kUnitFoldLimit>& unitFolds()
{
    static const std::array<int, kUnitFoldLimit> table = [] {
        std::array<int, kUnitFoldLimit> t{};
        for (char16_t u = 0; u < kUnitFoldLimit; ++u) {
            if (u >= kGreekFirst && u <= kGreekLast) {
                t[u] = kWholeText;
                continue;
            }
            const QString folded = foldWhole(QStringView(&u, 1));
            t[u] = folded.isEmpty() ? kDropped : folded.size() == 1 ? int(folded[0].unicode()) : kWholeText;
        }
        return t;
    }();
    return table;
}

// The fold of one unit, or kWholeText / kDropped.
inline int foldUnit(char16_t u)
{
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? u + 32 : u;
    return u < kUnitFoldLimit ? unitFolds()[u] : kWholeText;
}

bool allBelow(QStringView text, char16_t limit)
{
    for (QChar c : text)
        if (c.unicode() >= limit)
            return false;
    return true;
}

QByteArray toBytes(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = char(text[i].unicode());
    return out;
}

// Where the needle first occurs in the haystack. Sixteen places at a time are screened by the
// needle's first and last byte, and only those that pass are compared whole.
bool containsBytes(const char* hay, size_t n, const char* needle, size_t k)
{
    if (k == 0)
        return true;
    if (k > n)
        return false;
    if (k == 1)
        return std::memchr(hay, needle[0], n) != nullptr;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[k - 1]);
    size_t i = 0;
    for (; i + 16 + k - 1 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + k - 1));
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = unsigned(std::countr_zero(mask));
            if (std::memcmp(hay + i + bit + 1, needle + 1, k - 2) == 0)
                return true;
            mask &= mask - 1;
        }
    }
    for (; i + k <= n; ++i)
        if (hay[i] == needle[0] && std::memcmp(hay + i + 1, needle + 1, k - 1) == 0)
            return true;
    return false;
#else
    return memmem(hay, n, needle, k) != nullptr;
#endif
}

} // namespace

QString foldForSearch(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    qsizetype n = 0;
    for (QChar c : text) {
        const int f = foldUnit(c.unicode());
        if (f == kWholeText)
            return foldWhole(text);
        if (f != kDropped)
            d[n++] = QChar(char16_t(f));
    }
    out.truncate(n);
    return out;
}

FoldedText::FoldedText(QStringView folded)
{
    if (allBelow(folded, 0x100)) {
        m_units = toBytes(folded);
    } else {
        m_wide = true;
        m_units = QByteArray(reinterpret_cast<const char*>(folded.utf16()), folded.size() * 2);
    }
    m_units.squeeze();
}

FoldedText FoldedText::ofText(QStringView text)
{
    // Most texts fold one unit at a time straight into bytes; the rest go the long way.
    FoldedText out;
    out.m_units = QByteArray(text.size(), Qt::Uninitialized);
    char* d = out.m_units.data();
    qsizetype n = 0;
    for (QChar c : text) {
        const int f = foldUnit(c.unicode());
        if (f == kDropped)
            continue;
        if (f == kWholeText || f >= 0x100)
            return FoldedText(foldForSearch(text));
        d[n++] = char(f);
    }
    out.m_units.truncate(n);
    if (n < text.size())
        out.m_units.squeeze();
    return out;
}

SearchQuery::SearchQuery(const QString& typed)
{
    const QString folded = foldForSearch(typed);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        if (i == folded.size() || folded[i].isSpace()) {
            if (i > start)
                m_words << folded.mid(start, i - start);
            start = i + 1;
        }
    }
    m_joined = m_words.join(u' ');

    QSet<QString> seen;
    for (const QString& w : std::as_const(m_words))
        if (!seen.contains(w)) {
            seen.insert(w);
            m_tests << w;
        }
    std::stable_sort(m_tests.begin(), m_tests.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    if (m_tests.size() <= kInnerWordLimit) {
        QStringList kept;
        for (const QString& w : std::as_const(m_tests))
            if (std::none_of(kept.begin(), kept.end(), [&](const QString& k) { return k.contains(w); }))
                kept << w;
        m_tests = kept;
    }

    m_hasBytes = allBelow(m_joined, 0x100);
    if (m_hasBytes) {
        m_joinedBytes = toBytes(m_joined);
        for (const QString& w : std::as_const(m_tests))
            m_testBytes.push_back(toBytes(w));
    }
}

int SearchQuery::score(FoldedView text) const
{
    if (text.isEmpty() || isEmpty())
        return 0;
    if (text.wide)
        return score(QStringView(reinterpret_cast<const char16_t*>(text.units), text.bytes / 2));
    // A text of bytes cannot hold a unit above 255.
    if (!m_hasBytes)
        return 0;
    const size_t n = size_t(text.bytes);
    const char* d = text.units;
    if (n >= size_t(m_joinedBytes.size()) && d[0] == m_joinedBytes[0] &&
        std::memcmp(d, m_joinedBytes.constData(), size_t(m_joinedBytes.size())) == 0)
        return 2;
    for (const QByteArray& w : m_testBytes)
        if (!containsBytes(d, n, w.constData(), size_t(w.size())))
            return 0;
    return 1;
}

int SearchQuery::score(QStringView folded) const
{
    if (folded.isEmpty() || isEmpty())
        return 0;
    if (folded.startsWith(m_joined))
        return 2;
    for (const QString& w : m_tests)
        if (!folded.contains(w))
            return 0;
    return 1;
}

} // namespace pinora
