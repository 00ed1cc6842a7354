#pragma once
// Objects made in place in large blocks that grow as they fill: no allocation per object, stable addresses,
// and clearing frees whole blocks.

#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace BlockMemory {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t HugePage = std::size_t(2) << 20;

inline std::size_t Rounded(std::size_t bytes) { return (bytes + HugePage - 1) & ~(HugePage - 1); }

// Large blocks come straight from the system in huge pages where it has them, so a million records fault in a
// few pages, not in tens of thousands; they go back to it when freed.
inline void *Allocate(std::size_t bytes)
{
    if (bytes < HugePage)
        return ::operator new(bytes);
    const std::size_t size = Rounded(bytes);
    const std::size_t span = size + HugePage;   // room to align the block on a huge page
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    char *base = static_cast<char *>(raw);
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(base) + HugePage - 1) & ~(HugePage - 1));
    if (aligned > base)
        munmap(base, std::size_t(aligned - base));
    const std::size_t tail = std::size_t(base + span - (aligned + size));
    if (tail)
        munmap(aligned + size, tail);
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

inline void Free(void *p, std::size_t bytes)
{
    if (bytes < HugePage)
        ::operator delete(p);
    else
        munmap(p, Rounded(bytes));
}
#else
inline void *Allocate(std::size_t bytes) { return ::operator new(bytes); }
inline void Free(void *p, std::size_t) { ::operator delete(p); }
#endif

// For a vector that grows large: past a huge page its storage comes from the system in huge pages.
template <typename T>
struct TAllocator {
    using value_type = T;
    TAllocator() = default;
    template <typename U>
    TAllocator(const TAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(Allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { Free(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TAllocator<U> &) const { return true; }
};

} // namespace BlockMemory

// Ends the objects of a block; values of the plain types end without a call each.
template <typename T>
inline void DestroyBlock(T *p, std::size_t n)
{
    std::destroy_n(p, n);
}

inline void DestroyBlock(QVariant *p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        switch (p[i].typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
        case QMetaType::Int:
            break;   // held in place, nothing to free
        default:
            std::destroy_at(p + i);
        }
    }
}

template <typename T>
class TBlockStore
{
public:
    TBlockStore() = default;
    TBlockStore(const TBlockStore &) = delete;
    TBlockStore &operator=(const TBlockStore &) = delete;
    ~TBlockStore() { clear(); }

    // count value-initialized objects side by side.
    T *Take(std::size_t count)
    {
        if (FBlocks.empty() || FBlocks.back().Capacity - FBlocks.back().Used < count) {
            // Each block twice the last, up to a limit: a small dataset stays small.
            const std::size_t grown = FBlocks.empty() ? First : std::min(FBlocks.back().Capacity * 2, Largest);
            const std::size_t cap = std::max(count, grown);
            FBlocks.reserve(FBlocks.size() + 1);
            FBlocks.push_back({static_cast<T *>(BlockMemory::Allocate(cap * sizeof(T))), 0, cap});
        }
        TBlock &b = FBlocks.back();
        T *p = b.Data + b.Used;
        std::uninitialized_value_construct_n(p, count);
        b.Used += count;
        return p;
    }
    void clear()
    {
        for (TBlock &b : FBlocks) {
            DestroyBlock(b.Data, b.Used);
            BlockMemory::Free(b.Data, b.Capacity * sizeof(T));
        }
        FBlocks.clear();
    }

private:
    static constexpr std::size_t First = std::max<std::size_t>(64, 16384 / sizeof(T));
    static constexpr std::size_t Largest = std::max<std::size_t>(First, (std::size_t(8) << 20) / sizeof(T));
    struct TBlock {
        T *Data;
        std::size_t Used;
        std::size_t Capacity;
    };
    std::vector<TBlock> FBlocks;
};
