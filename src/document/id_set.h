#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pinora {

// The first four UTF-16 units of an id and its length in one word: random ids rarely share
// it, so comparing it first skips almost every full string comparison and hash.
inline uint64_t idPrefix(const QString& id)
{
    uint64_t key = 0;
    std::memcpy(&key, id.constData(), size_t(std::min<qsizetype>(id.size(), 4)) * sizeof(char16_t));
    return key ^ (uint64_t(id.size()) << 48);
}

// A small set of ids tested against every card of a list. Walking a 2,000-card board while a
// drag names 20 of them must not hash 2,000 strings: a bit filter on the id prefix answers
// almost every miss with one load.
class IdSet {
public:
    IdSet() = default;
    explicit IdSet(const QStringList& ids)
    {
        for (const QString& id : ids)
            insert(id);
    }

    void insert(const QString& id)
    {
        if (indexOf(id) >= 0)
            return;
        const uint64_t p = idPrefix(id);
        m_filter.set(slot(p));
        m_ids.push_back(id);
        m_prefixes.push_back(p);
        if (!m_index.isEmpty()) {
            m_index.insert(id, int(m_ids.size() - 1));
        } else if (m_ids.size() > kScanned) {
            // Large sets (every card of a big board) find their ids through a hash instead.
            m_index.reserve(qsizetype(m_ids.size() * 2));
            for (size_t i = 0; i < m_ids.size(); ++i)
                m_index.insert(m_ids[i], int(i));
        }
    }

    // Position of the id in insertion order, or -1.
    int indexOf(const QString& id) const
    {
        const uint64_t p = idPrefix(id);
        if (!m_filter.test(slot(p)))
            return -1;
        if (!m_index.isEmpty())
            return m_index.value(id, -1);
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_prefixes[i] == p && m_ids[i] == id)
                return int(i);
        return -1;
    }
    bool contains(const QString& id) const { return indexOf(id) >= 0; }
    size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    const QString& at(size_t i) const { return m_ids[i]; }

private:
    static size_t slot(uint64_t prefix) { return size_t((prefix * 0x9E3779B97F4A7C15ull) >> 52); }

    // Up to this many ids a scan of their prefixes is quicker than hashing.
    static constexpr size_t kScanned = 64;

    std::bitset<4096> m_filter;
    std::vector<QString> m_ids;
    std::vector<uint64_t> m_prefixes;
    QHash<QString, int> m_index; // filled once there are more than kScanned ids
};

} // namespace pinora
