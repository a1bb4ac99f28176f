#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pinora {

// An immutable ordered list with structural sharing: the items live in chunks of a few dozen,
// shared between versions. Replacing, inserting or removing one item copies one chunk and the
// small chunk table, not the whole list, so a board of thousands of cards costs an undo step
// about a kilobyte.
template <typename T> class PersistentList {
    static constexpr size_t kChunk = 32;    // chunk size when built in bulk
    static constexpr size_t kMaxChunk = 64; // an insert splits a chunk that grows past this

    using Chunk = std::vector<T>;
    using ChunkPtr = std::shared_ptr<const Chunk>;
    struct Root {
        std::vector<ChunkPtr> chunks;
        std::vector<size_t> ends; // ends[i]: number of items up to and including chunk i
    };

public:
    PersistentList() = default;
    PersistentList(std::initializer_list<T> items) : PersistentList(fromVector(std::vector<T>(items))) {}

    static PersistentList fromVector(std::vector<T> items)
    {
        if (items.empty())
            return {};
        auto root = std::make_shared<Root>();
        for (size_t i = 0; i < items.size(); i += kChunk) {
            const size_t end = std::min(items.size(), i + kChunk);
            root->chunks.push_back(std::make_shared<const Chunk>(
                std::make_move_iterator(items.begin() + i), std::make_move_iterator(items.begin() + end)));
            root->ends.push_back(end);
        }
        return PersistentList(std::move(root));
    }

    size_t size() const { return m_root ? m_root->ends.back() : 0; }
    bool empty() const { return !m_root; }

    // True when both are the very same version.
    bool sameAs(const PersistentList& other) const { return m_root == other.m_root; }

    // Visits the list chunk by chunk as (chunk identity, items). Versions share the chunks
    // they did not change, so a walk over many versions can skip chunks it has seen.
    template <typename F> void forEachChunk(F&& f) const
    {
        if (!m_root)
            return;
        for (const auto& chunk : m_root->chunks)
            f(static_cast<const void*>(chunk.get()), std::span<const T>(chunk->data(), chunk->size()));
    }

    const T& operator[](size_t i) const
    {
        const auto [c, off] = locate(i);
        return (*m_root->chunks[c])[off];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return m_root->chunks.back()->back(); }

    std::vector<T> toVector() const
    {
        std::vector<T> out;
        out.reserve(size());
        for (const T& item : *this)
            out.push_back(item);
        return out;
    }

    [[nodiscard]] PersistentList set(size_t i, T value) const
    {
        const auto [c, off] = locate(i);
        auto root = std::make_shared<Root>(*m_root);
        auto chunk = std::make_shared<Chunk>(*m_root->chunks[c]);
        (*chunk)[off] = std::move(value);
        root->chunks[c] = std::move(chunk);
        return PersistentList(std::move(root));
    }

    // Replaces several items at once; updates must be sorted by index. Each touched chunk is
    // copied once, however many of its items change.
    [[nodiscard]] PersistentList setMany(const std::vector<std::pair<size_t, T>>& updates) const
    {
        if (updates.empty())
            return *this;
        auto root = std::make_shared<Root>(*m_root);
        std::shared_ptr<Chunk> chunk;
        size_t current = size_t(-1);
        for (const auto& [i, value] : updates) {
            const auto [c, off] = locate(i);
            if (c != current) {
                if (chunk)
                    root->chunks[current] = std::move(chunk);
                chunk = std::make_shared<Chunk>(*m_root->chunks[c]);
                current = c;
            }
            (*chunk)[off] = value;
        }
        root->chunks[current] = std::move(chunk);
        return PersistentList(std::move(root));
    }

    // Inserts before index i (i == size() appends).
    [[nodiscard]] PersistentList insert(size_t i, T value) const
    {
        if (!m_root)
            return fromVector({std::move(value)});
        auto root = std::make_shared<Root>(*m_root);
        size_t c, off;
        if (i >= size()) {
            c = root->chunks.size() - 1;
            off = root->chunks[c]->size();
        } else {
            std::tie(c, off) = locate(i);
        }
        auto chunk = std::make_shared<Chunk>(*root->chunks[c]);
        chunk->insert(chunk->begin() + std::ptrdiff_t(off), std::move(value));
        if (chunk->size() > kMaxChunk) {
            auto tail =
                std::make_shared<Chunk>(chunk->begin() + std::ptrdiff_t(chunk->size() / 2), chunk->end());
            chunk->resize(chunk->size() / 2);
            root->chunks[c] = std::move(chunk);
            root->chunks.insert(root->chunks.begin() + std::ptrdiff_t(c) + 1, std::move(tail));
            root->ends.insert(root->ends.begin() + std::ptrdiff_t(c), 0);
        } else {
            root->chunks[c] = std::move(chunk);
        }
        recount(*root, c);
        return PersistentList(std::move(root));
    }

    [[nodiscard]] PersistentList pushBack(T value) const { return insert(size(), std::move(value)); }

    [[nodiscard]] PersistentList erase(size_t i) const
    {
        return removeIf([&, n = size_t(0)](const T&) mutable { return n++ == i; });
    }

    // A list without the items for which pred holds; chunks without removals stay shared.
    template <typename Pred> [[nodiscard]] PersistentList removeIf(Pred&& pred) const
    {
        if (!m_root)
            return *this;
        auto root = std::make_shared<Root>();
        bool changed = false;
        size_t count = 0;
        for (const ChunkPtr& chunk : m_root->chunks) {
            Chunk kept;
            bool removed = false;
            for (const T& item : *chunk) {
                if (pred(item)) {
                    if (!removed) {
                        kept.reserve(chunk->size());
                        kept.assign(chunk->begin(), chunk->begin() + std::ptrdiff_t(&item - chunk->data()));
                    }
                    removed = true;
                } else if (removed) {
                    kept.push_back(item);
                }
            }
            changed = changed || removed;
            if (!removed) {
                root->chunks.push_back(chunk);
                count += chunk->size();
            } else if (!kept.empty()) {
                count += kept.size();
                root->chunks.push_back(std::make_shared<const Chunk>(std::move(kept)));
            } else {
                continue;
            }
            root->ends.push_back(count);
        }
        if (!changed)
            return *this;
        if (root->chunks.empty())
            return {};
        return PersistentList(std::move(root));
    }

    // A list with every item replaced by f(item); chunks where f changed nothing stay shared, and
    // the result is this very list when nothing changed.
    template <typename F> [[nodiscard]] PersistentList transform(F&& f) const
    {
        return update([&](const T& item) -> std::optional<T> {
            T next = f(item);
            if (next == item)
                return std::nullopt;
            return next;
        });
    }

    // Like transform, but f returns an empty optional for "unchanged", so unchanged items are
    // never copied (for shared pointers: no reference-count traffic on a long list).
    template <typename F> [[nodiscard]] PersistentList update(F&& f) const
    {
        if (!m_root)
            return *this;
        std::shared_ptr<Root> root;
        for (size_t c = 0; c < m_root->chunks.size(); ++c) {
            const Chunk& chunk = *m_root->chunks[c];
            std::shared_ptr<Chunk> copy;
            for (size_t i = 0; i < chunk.size(); ++i) {
                std::optional<T> next = f(chunk[i]);
                if (!next)
                    continue;
                if (!copy)
                    copy = std::make_shared<Chunk>(chunk);
                (*copy)[i] = std::move(*next);
            }
            if (copy) {
                if (!root)
                    root = std::make_shared<Root>(*m_root);
                root->chunks[c] = std::move(copy);
            }
        }
        return root ? PersistentList(std::move(root)) : *this;
    }

    // Equal lengths and sameItem for every pair at the same index; shared chunks are skipped.
    template <typename Same>
    static bool equal(const PersistentList& a, const PersistentList& b, Same&& sameItem)
    {
        if (a.m_root == b.m_root)
            return true;
        if (a.size() != b.size())
            return false;
        const bool aligned = a.m_root->ends == b.m_root->ends;
        if (aligned) {
            for (size_t c = 0; c < a.m_root->chunks.size(); ++c) {
                const Chunk& x = *a.m_root->chunks[c];
                const Chunk& y = *b.m_root->chunks[c];
                if (&x == &y)
                    continue;
                for (size_t i = 0; i < x.size(); ++i)
                    if (!sameItem(x[i], y[i]))
                        return false;
            }
            return true;
        }
        auto ia = a.begin();
        for (auto ib = b.begin(); ib != b.end(); ++ia, ++ib)
            if (!sameItem(*ia, *ib))
                return false;
        return true;
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const T& operator*() const { return (*m_root->chunks[m_chunk])[m_off]; }
        const T* operator->() const { return &**this; }
        const_iterator& operator++()
        {
            if (++m_off == m_root->chunks[m_chunk]->size()) {
                ++m_chunk;
                m_off = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return m_chunk == o.m_chunk && m_off == o.m_off; }

    private:
        friend class PersistentList;
        const_iterator(const Root* root, size_t chunk) : m_root(root), m_chunk(chunk) {}
        const Root* m_root = nullptr;
        size_t m_chunk = 0;
        size_t m_off = 0;
    };

    const_iterator begin() const { return const_iterator(m_root.get(), 0); }
    const_iterator end() const { return const_iterator(m_root.get(), m_root ? m_root->chunks.size() : 0); }

private:
    explicit PersistentList(std::shared_ptr<const Root> root) : m_root(std::move(root)) {}

    std::pair<size_t, size_t> locate(size_t i) const
    {
        const auto& ends = m_root->ends;
        const size_t c = size_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
        return {c, c == 0 ? i : i - ends[c - 1]};
    }

    static void recount(Root& root, size_t from)
    {
        size_t count = from == 0 ? 0 : root.ends[from - 1];
        for (size_t c = from; c < root.chunks.size(); ++c) {
            count += root.chunks[c]->size();
            root.ends[c] = count;
        }
    }

    std::shared_ptr<const Root> m_root;
};

} // namespace pinora
