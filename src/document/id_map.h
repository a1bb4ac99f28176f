#pragma once

#include <QHashFunctions>
#include <QString>

#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pinora {

// An immutable map from id text to V with structural sharing: a hash trie whose nodes are
// shared between versions. Setting one entry copies only the nodes on that entry's path, so a
// document with hundreds of boards and a hundred undo steps keeps one copy of everything
// untouched. The trie is kept canonical (its shape depends only on the set of keys), which lets
// two versions be compared subtree by subtree.
template <typename V> class IdMap {
    static constexpr int kBits = 5;
    static constexpr int kMaxShift = 60; // below this, nodes branch; at it, entries collide

    struct Entry {
        QString key;
        size_t hash;
        V value;
    };
    struct Node;
    using NodePtr = std::shared_ptr<const Node>;
    struct Node {
        uint32_t dataMap = 0; // slots holding an entry
        uint32_t nodeMap = 0; // slots holding a child node
        std::vector<Entry> entries;
        std::vector<NodePtr> children;
    };

public:
    IdMap() = default;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // True when both are the very same version (no entry can differ).
    bool sameAs(const IdMap& other) const { return m_root == other.m_root; }

    const V* find(const QString& key) const
    {
        const Node* node = m_root.get();
        const size_t h = hashOf(key);
        int shift = 0;
        while (node) {
            if (shift >= kMaxShift) {
                for (const Entry& e : node->entries)
                    if (e.hash == h && e.key == key)
                        return &e.value;
                return nullptr;
            }
            const uint32_t bit = bitFor(h, shift);
            if (node->dataMap & bit) {
                const Entry& e = node->entries[indexOf(node->dataMap, bit)];
                return (e.hash == h && e.key == key) ? &e.value : nullptr;
            }
            if (!(node->nodeMap & bit))
                return nullptr;
            node = node->children[indexOf(node->nodeMap, bit)].get();
            shift += kBits;
        }
        return nullptr;
    }

    bool contains(const QString& key) const { return find(key) != nullptr; }

    // The value for key, or fallback when absent.
    V value(const QString& key, const V& fallback = V()) const
    {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    [[nodiscard]] IdMap set(const QString& key, V value) const
    {
        IdMap out;
        bool added = false;
        out.m_root = setIn(m_root.get(), Entry{key, hashOf(key), std::move(value)}, 0, added);
        out.m_size = m_size + (added ? 1 : 0);
        return out;
    }

    [[nodiscard]] IdMap erase(const QString& key) const
    {
        if (!find(key))
            return *this;
        IdMap out;
        out.m_root = eraseIn(m_root.get(), key, hashOf(key), 0);
        out.m_size = m_size - 1;
        if (out.m_size == 0)
            out.m_root.reset();
        return out;
    }

    // Calls f(key, value) for every entry, in an order fixed by the keys.
    template <typename F> void forEach(F&& f) const
    {
        if (m_root)
            forEachIn(*m_root, f);
    }

    std::vector<QString> keys() const
    {
        std::vector<QString> out;
        out.reserve(m_size);
        forEach([&](const QString& k, const V&) { out.push_back(k); });
        return out;
    }

    // Calls f(key, a, b) for every key whose entry differs between a and b by sameValue(a, b);
    // a or b is null where the key is missing on that side. Shared subtrees are skipped, so
    // comparing two neighbouring versions costs only the changed paths.
    template <typename Same, typename F>
    static void diff(const IdMap& a, const IdMap& b, Same&& sameValue, F&& f)
    {
        if (a.m_root == b.m_root)
            return;
        diffNodes(a.m_root.get(), b.m_root.get(), 0, sameValue, f);
    }

    // True when both hold the same keys and sameValue holds for every pair of values.
    template <typename Same> static bool equal(const IdMap& a, const IdMap& b, Same&& sameValue)
    {
        if (a.m_root == b.m_root)
            return true;
        if (a.m_size != b.m_size)
            return false;
        bool same = true;
        diffNodesUntil(a.m_root.get(), b.m_root.get(), 0, sameValue, same);
        return same;
    }

private:
    static size_t hashOf(const QString& key) { return qHash(QStringView(key), size_t(0)); }
    static uint32_t bitFor(size_t h, int shift) { return uint32_t(1) << ((h >> shift) & 31); }
    static size_t indexOf(uint32_t map, uint32_t bit) { return size_t(std::popcount(map & (bit - 1))); }

    static NodePtr pairNode(Entry a, Entry b, int shift)
    {
        auto node = std::make_shared<Node>();
        if (shift >= kMaxShift) {
            node->entries.push_back(std::move(a));
            node->entries.push_back(std::move(b));
            return node;
        }
        const uint32_t ba = bitFor(a.hash, shift), bb = bitFor(b.hash, shift);
        if (ba == bb) {
            node->nodeMap = ba;
            node->children.push_back(pairNode(std::move(a), std::move(b), shift + kBits));
        } else {
            node->dataMap = ba | bb;
            if (indexOf(node->dataMap, ba) == 0) {
                node->entries.push_back(std::move(a));
                node->entries.push_back(std::move(b));
            } else {
                node->entries.push_back(std::move(b));
                node->entries.push_back(std::move(a));
            }
        }
        return node;
    }

    static NodePtr setIn(const Node* node, Entry entry, int shift, bool& added)
    {
        if (!node) {
            auto n = std::make_shared<Node>();
            n->dataMap = bitFor(entry.hash, shift);
            n->entries.push_back(std::move(entry));
            added = true;
            return n;
        }
        auto copy = std::make_shared<Node>(*node);
        if (shift >= kMaxShift) {
            for (Entry& e : copy->entries) {
                if (e.hash == entry.hash && e.key == entry.key) {
                    e.value = std::move(entry.value);
                    return copy;
                }
            }
            copy->entries.push_back(std::move(entry));
            added = true;
            return copy;
        }
        const uint32_t bit = bitFor(entry.hash, shift);
        if (node->dataMap & bit) {
            const size_t i = indexOf(node->dataMap, bit);
            Entry& existing = copy->entries[i];
            if (existing.hash == entry.hash && existing.key == entry.key) {
                existing.value = std::move(entry.value);
                return copy;
            }
            Entry moved = std::move(existing);
            copy->entries.erase(copy->entries.begin() + std::ptrdiff_t(i));
            copy->dataMap &= ~bit;
            copy->nodeMap |= bit;
            copy->children.insert(copy->children.begin() + std::ptrdiff_t(indexOf(copy->nodeMap, bit)),
                                  pairNode(std::move(moved), std::move(entry), shift + kBits));
            added = true;
            return copy;
        }
        if (node->nodeMap & bit) {
            const size_t i = indexOf(node->nodeMap, bit);
            copy->children[i] = setIn(node->children[i].get(), std::move(entry), shift + kBits, added);
            return copy;
        }
        copy->dataMap |= bit;
        copy->entries.insert(copy->entries.begin() + std::ptrdiff_t(indexOf(copy->dataMap, bit)),
                             std::move(entry));
        added = true;
        return copy;
    }

    // A node that holds a single entry and no children is folded into its parent, keeping the
    // trie canonical. Returns null for a node that became empty.
    static NodePtr eraseIn(const Node* node, const QString& key, size_t h, int shift)
    {
        auto copy = std::make_shared<Node>(*node);
        if (shift >= kMaxShift) {
            for (size_t i = 0; i < copy->entries.size(); ++i) {
                if (copy->entries[i].hash == h && copy->entries[i].key == key) {
                    copy->entries.erase(copy->entries.begin() + std::ptrdiff_t(i));
                    break;
                }
            }
            return copy->entries.empty() ? nullptr : copy;
        }
        const uint32_t bit = bitFor(h, shift);
        if (node->dataMap & bit) {
            copy->entries.erase(copy->entries.begin() + std::ptrdiff_t(indexOf(node->dataMap, bit)));
            copy->dataMap &= ~bit;
        } else {
            const size_t i = indexOf(node->nodeMap, bit);
            NodePtr child = eraseIn(node->children[i].get(), key, h, shift + kBits);
            if (!child) {
                copy->children.erase(copy->children.begin() + std::ptrdiff_t(i));
                copy->nodeMap &= ~bit;
            } else if (child->children.empty() && child->entries.size() == 1) {
                copy->children.erase(copy->children.begin() + std::ptrdiff_t(i));
                copy->nodeMap &= ~bit;
                copy->dataMap |= bit;
                copy->entries.insert(copy->entries.begin() + std::ptrdiff_t(indexOf(copy->dataMap, bit)),
                                     child->entries.front());
            } else {
                copy->children[i] = std::move(child);
            }
        }
        if (copy->entries.empty() && copy->children.empty())
            return nullptr;
        return copy;
    }

    template <typename F> static void forEachIn(const Node& node, F& f)
    {
        for (const Entry& e : node.entries)
            f(e.key, e.value);
        for (const NodePtr& c : node.children)
            forEachIn(*c, f);
    }

    static void collect(const Node* node, std::vector<const Entry*>& out)
    {
        if (!node)
            return;
        for (const Entry& e : node->entries)
            out.push_back(&e);
        for (const NodePtr& c : node->children)
            collect(c.get(), out);
    }

    // Entries of two parts of the tries that hold the same hash range, matched by key.
    template <typename Same, typename F>
    static bool diffEntries(const std::vector<const Entry*>& ea, const std::vector<const Entry*>& eb,
                            Same& sameValue, F& f)
    {
        std::vector<bool> matched(eb.size(), false);
        for (const Entry* x : ea) {
            const Entry* y = nullptr;
            for (size_t j = 0; j < eb.size(); ++j) {
                if (!matched[j] && eb[j]->hash == x->hash && eb[j]->key == x->key) {
                    matched[j] = true;
                    y = eb[j];
                    break;
                }
            }
            if (!y) {
                if (!f(x->key, &x->value, static_cast<const V*>(nullptr)))
                    return false;
            } else if (!sameValue(x->value, y->value)) {
                if (!f(x->key, &x->value, &y->value))
                    return false;
            }
        }
        for (size_t j = 0; j < eb.size(); ++j)
            if (!matched[j] && !f(eb[j]->key, static_cast<const V*>(nullptr), &eb[j]->value))
                return false;
        return true;
    }

    template <typename Same, typename F>
    static bool diffFlat(const Node* a, const Node* b, Same& sameValue, F& f)
    {
        std::vector<const Entry*> ea, eb;
        collect(a, ea);
        collect(b, eb);
        return diffEntries(ea, eb, sameValue, f);
    }

    // Walks two tries side by side, slot by slot, skipping shared subtrees; f returns false to
    // stop. Returns false when stopped.
    template <typename Same, typename F>
    static bool walkDiff(const Node* a, const Node* b, int shift, Same& sameValue, F& f)
    {
        if (a == b)
            return true;
        if (!a || !b || shift >= kMaxShift)
            return diffFlat(a, b, sameValue, f);
        const uint32_t used = a->dataMap | a->nodeMap | b->dataMap | b->nodeMap;
        for (uint32_t rest = used; rest; rest &= rest - 1) {
            const uint32_t bit = rest & (~rest + 1);
            const Node* ca = (a->nodeMap & bit) ? a->children[indexOf(a->nodeMap, bit)].get() : nullptr;
            const Node* cb = (b->nodeMap & bit) ? b->children[indexOf(b->nodeMap, bit)].get() : nullptr;
            if (ca && cb) {
                if (!walkDiff(ca, cb, shift + kBits, sameValue, f))
                    return false;
                continue;
            }
            std::vector<const Entry*> ea, eb;
            if (a->dataMap & bit)
                ea.push_back(&a->entries[indexOf(a->dataMap, bit)]);
            collect(ca, ea);
            if (b->dataMap & bit)
                eb.push_back(&b->entries[indexOf(b->dataMap, bit)]);
            collect(cb, eb);
            if (!diffEntries(ea, eb, sameValue, f))
                return false;
        }
        return true;
    }

    template <typename Same, typename F>
    static void diffNodes(const Node* a, const Node* b, int shift, Same& sameValue, F& f)
    {
        auto report = [&](const QString& k, const V* x, const V* y) {
            f(k, x, y);
            return true;
        };
        walkDiff(a, b, shift, sameValue, report);
    }

    template <typename Same>
    static void diffNodesUntil(const Node* a, const Node* b, int shift, Same& sameValue, bool& same)
    {
        auto stop = [&](const QString&, const V*, const V*) {
            same = false;
            return false;
        };
        walkDiff(a, b, shift, sameValue, stop);
    }

    NodePtr m_root;
    size_t m_size = 0;
};

} // namespace pinora
