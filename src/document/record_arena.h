#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace pinora {

// The cards of a loaded document and their data are made in large blocks rather than one
// allocation each: for a board of thousands of cards this is a good part of the reading time.
// Every record made here holds the arena, whose blocks are given back when the last of them is
// gone; a card deleted in the meantime keeps its place until then.
class RecordArena {
public:
    void* allocate(size_t size, size_t align)
    {
        size_t offset = (m_used + align - 1) & ~(align - 1);
        if (!m_block || offset + size > m_capacity) {
            m_capacity = std::max(size, kBlock);
            m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(m_capacity));
            m_block = m_blocks.back().get();
            offset = 0;
        }
        m_used = offset + size;
        return m_block + offset;
    }

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_block = nullptr;
    size_t m_used = 0;
    size_t m_capacity = 0;
};

// For std::allocate_shared: the record and its count come from the arena and are never given
// back one by one.
template <typename T> struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<RecordArena> arena;

    explicit ArenaAllocator(std::shared_ptr<RecordArena> a) : arena(std::move(a)) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) {}
    template <typename U> bool operator==(const ArenaAllocator<U>& other) const
    {
        return arena == other.arena;
    }
};

} // namespace pinora
