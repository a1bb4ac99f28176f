#pragma once

// What the two readers of a stored board document share: the member names each stored record
// is read from (anything else is kept as a foreign member or dropped; a card's data and the
// records in it take theirs from the field tables in card_fields.h), and the cache of short
// repeated texts. The general reader works on a parsed DOM and reads every document; the direct
// reader (board_reader.h) streams the common clean document straight into records.

#include "document/card_fields.h"

#include <QString>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace pinora::stored {

// The member names of one kind of stored record, found by a small hash of their length and
// first and last letters: a name is compared once, with the only known name it can be.
class NameSet {
public:
    static constexpr size_t kMaxNames = 16;

    template <size_t N> constexpr NameSet(const std::string_view (&names)[N]) : NameSet(names, N)
    {
        static_assert(N <= kMaxNames);
    }
    template <size_t N>
    constexpr NameSet(const std::array<std::string_view, N>& names) : NameSet(names.data(), N)
    {
        static_assert(N <= kMaxNames);
    }
    constexpr NameSet(const std::string_view* names, size_t N) : m_names(names, N)
    {
        for (auto& b : m_buckets)
            b = kEmpty;
        for (size_t i = 0; i < N; ++i) {
            int8_t& b = m_buckets[bucket(names[i].data(), names[i].size())];
            b = b == kEmpty ? int8_t(i) : kShared;
            m_heads[i] = head(names[i].data(), names[i].size());
            // The member as stored compactly: the quoted name and the colon, in three words.
            const std::string_view name = names[i];
            Member& m = m_members[i];
            m.length = uint8_t(name.size() + 3);
            for (size_t k = 0; k < m.length; ++k) {
                const char c = k == 0 || k == name.size() + 1 ? '"'
                               : k == name.size() + 2         ? ':'
                                                              : name[k - 1];
                m.words[k / 8] |= uint64_t(uint8_t(c)) << (8 * (k % 8));
                m.masks[k / 8] |= uint64_t(0xff) << (8 * (k % 8));
            }
        }
    }

    // A known name as it starts a member in compact text: "name": in little-endian words, with
    // masks for the bytes that belong to it.
    struct Member {
        uint64_t words[3] = {};
        uint64_t masks[3] = {};
        uint8_t length = 0; // up to 24 bytes: names are shorter than 22 letters
    };
    // The member of known name i, or null past the last name.
    constexpr const Member* member(size_t i) const { return i < m_names.size() ? &m_members[i] : nullptr; }

    // The first eight bytes of a name, little-endian, zero past its end.
    static constexpr uint64_t head(const char* name, size_t length)
    {
        uint64_t h = 0;
        for (size_t i = 0; i < length && i < 8; ++i)
            h |= uint64_t(uint8_t(name[i])) << (8 * i);
        return h;
    }

    // indexOf for a name whose head is known: one compare of eight bytes at once.
    int indexOf(uint64_t nameHead, const char* name, size_t length) const
    {
        const int8_t b = m_buckets[bucket(name, length)];
        if (b >= 0) {
            const std::string_view known = m_names[size_t(b)];
            return known.size() == length && m_heads[size_t(b)] == nameHead &&
                           (length <= 8 || same(known.substr(8), name + 8, length - 8))
                       ? b
                       : -1;
        }
        return b == kShared ? indexOf(name, length) : -1;
    }

    constexpr std::span<const std::string_view> names() const { return m_names; }

    // The index of the name among the known ones, or -1.
    constexpr int indexOf(const char* name, size_t length) const
    {
        const int8_t b = m_buckets[bucket(name, length)];
        if (b >= 0)
            return same(m_names[size_t(b)], name, length) ? b : -1;
        if (b == kShared)
            for (size_t i = 0; i < m_names.size(); ++i)
                if (same(m_names[i], name, length))
                    return int(i);
        return -1;
    }
    // For a known name; a compile-time constant where the set is one.
    constexpr int operator[](std::string_view name) const { return indexOf(name.data(), name.size()); }

private:
    static constexpr int8_t kEmpty = -1;
    static constexpr int8_t kShared = -2; // more than one name: compare them all
    static constexpr size_t kBuckets = 64;

    static constexpr size_t bucket(const char* name, size_t length)
    {
        if (length == 0)
            return 0;
        return (length * 7 + uint8_t(name[0]) * 3 + uint8_t(name[length - 1])) % kBuckets;
    }
    // Member names are short: a plain loop beats a call to memcmp.
    static constexpr bool same(std::string_view known, const char* name, size_t length)
    {
        if (known.size() != length)
            return false;
        for (size_t i = 0; i < length; ++i)
            if (known[i] != name[i])
                return false;
        return true;
    }

    std::span<const std::string_view> m_names;
    int8_t m_buckets[kBuckets] = {};
    uint64_t m_heads[kMaxNames] = {};
    Member m_members[kMaxNames] = {};
};

// The members each stored record is read from.
// The transient members of a card are known too: they are never written back.
inline constexpr std::string_view kCardNamesList[] = {
    "id",   "type",      "position", "width",    "height",   "createdAt", "updatedAt",
    "data", "draggable", "selected", "dragging", "measured", "resizing"};
inline constexpr NameSet kCardNames(kCardNamesList);
inline constexpr std::string_view kPositionNamesList[] = {"x", "y"};
inline constexpr NameSet kPositionNames(kPositionNamesList);
inline constexpr std::string_view kBoardNamesList[] = {"id",        "name",  "parentBoardId", "createdAt",
                                                       "updatedAt", "color", "layout"};
inline constexpr NameSet kBoardNames(kBoardNamesList);
// The fields of the state that are never saved are known too: they are dropped on reading.
inline constexpr std::string_view kStateNamesList[] = {
    "boards",         "nodesByBoard", "rootBoardId", "currentBoardId", "viewportByBoard",
    "recentBoardIds", "focusNodeId",  "reveal",      "clipboard",      "dropTarget"};
inline constexpr NameSet kStateNames(kStateNamesList);
inline constexpr std::string_view kViewportNamesList[] = {"x", "y", "zoom"};
inline constexpr NameSet kViewportNames(kViewportNamesList);

// The members of a record laid out by a field table: its fields' names, in their order.
template <typename R>
inline constexpr auto kFieldNamesList = []<typename... F>(fields::List<F...>) {
    return std::array<std::string_view, sizeof...(F)>{F::name...};
}(typename fields::Schema<R>::Fields{});
template <typename R> inline constexpr NameSet kFieldNames(kFieldNamesList<R>);

// The card kind a stored card names, without making a string for it.
inline std::optional<NodeType> storedType(std::string_view name)
{
    static constexpr std::string_view names[] = {"text", "title",  "image", "url",   "file", "board",
                                                 "todo", "column", "frame", "shape", "line", "drawing"};
    for (int i = 0; i < kNodeTypeCount; ++i)
        if (name == names[i])
            return NodeType(i);
    return std::nullopt;
}

// A stored text as a QString. Nearly all stored text is ASCII (ids, times, colours, most
// words), which is widened here in blocks; anything else is decoded as UTF-8.
inline QString decodedText(const char* text, size_t length)
{
#if defined(__SSE2__)
    __m128i high = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= length; i += 16)
        high = _mm_or_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    bool ascii = _mm_movemask_epi8(high) == 0;
    for (; i < length; ++i)
        ascii &= static_cast<unsigned char>(text[i]) < 0x80;
    if (!ascii)
        return QString::fromUtf8(text, qsizetype(length));
    QString out(qsizetype(length), Qt::Uninitialized);
    auto* to = reinterpret_cast<char16_t*>(out.data());
    const __m128i zero = _mm_setzero_si128();
    for (i = 0; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    for (; i < length; ++i)
        to[i] = char16_t(static_cast<unsigned char>(text[i]));
    return out;
#else
    return QString::fromUtf8(text, qsizetype(length));
#endif
}

// Short texts repeat all over a board (times of cards made together, colours, kinds, alignments):
// while a stored state is read, the last text seen in each of a few hundred slots is handed
// out again instead of being decoded and allocated once more. The keys point into the stored
// text, which must outlive the reading.
class TextCache {
public:
    static constexpr size_t kLongest = 32; // ids (36 characters) are unique: never looked up
    QString get(const char* text, size_t length)
    {
        if (length > kLongest)
            return decodedText(text, length);
        // Its first and last eight bytes tell short texts apart well enough (times differ at
        // the end, colours anywhere), and cost two loads.
        uint64_t head = 0, tail = 0;
        if (length >= 8) {
            std::memcpy(&head, text, 8);
            std::memcpy(&tail, text + length - 8, 8);
        } else {
            std::memcpy(&head, text, length);
        }
        const uint64_t h = (head * 0x9e3779b97f4a7c15ull ^ tail) * 0xff51afd7ed558ccdull ^ length;
        Slot& slot = m_slots[(h >> 32) % kSlots];
        // Up to 16 bytes, the first and last eight are the whole text.
        if (slot.length == length && slot.head == head && slot.tail == tail && slot.text &&
            (length <= 16 || std::memcmp(slot.text + 8, text + 8, length - 16) == 0))
            return slot.value;
        slot.text = text;
        slot.length = length;
        slot.head = head;
        slot.tail = tail;
        slot.value = decodedText(text, length);
        return slot.value;
    }

private:
    static constexpr size_t kSlots = 509;
    struct Slot {
        const char* text = nullptr;
        size_t length = 0;
        uint64_t head = 0;
        uint64_t tail = 0;
        QString value;
    };
    Slot m_slots[kSlots];
};

} // namespace pinora::stored
