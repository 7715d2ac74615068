// Allocator for large arrays filled once from start to end, such as the token list. Blocks of
// 2 MB and more are aligned to 2 MB and advised for huge pages, so that filling them costs one
// page fault per 2 MB instead of one per 4 KB; smaller blocks come from the ordinary heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

template <typename T>
class QXSLargeArrayAllocator
{
public:
    using value_type = T;

    QXSLargeArrayAllocator() = default;
    template <typename U>
    QXSLargeArrayAllocator(const QXSLargeArrayAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kHugePage)
            return std::allocator<T>().allocate(count);
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (!block)
            throw std::bad_alloc();
        madvise(block, rounded, MADV_HUGEPAGE);  // advice only: without huge pages the block still works
        return static_cast<T*>(block);
    }

    void deallocate(T* block, size_t count)
    {
        if (count * sizeof(T) < kHugePage)
            std::allocator<T>().deallocate(block, count);
        else
            std::free(block);
    }

    friend bool operator==(const QXSLargeArrayAllocator&, const QXSLargeArrayAllocator&) { return true; }

private:
    static constexpr size_t kHugePage = size_t{2} << 20;
};
