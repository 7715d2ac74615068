#pragma once

// Plain objects of one run, carved from blocks that grow geometrically and are released
// together with the run: one allocation per block instead of one per few objects.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

template <typename T>
class glcpp_arena {
    static_assert(std::is_trivially_destructible_v<T>, "the arena never runs destructors");

public:
    T* add(const T& value)
    {
        if (left == 0) {
            block_objects = block_objects == 0 ? kFirstBlock : std::min(block_objects * 2, kLargestBlock);
            blocks.push_back(std::make_unique_for_overwrite<T[]>(block_objects));
            next = blocks.back().get();
            left = block_objects;
        }
        --left;
        *next = value;
        return next++;
    }

private:
    static constexpr size_t kFirstBlock = 64;
    // Blocks stay well below the size the C library maps from the system for each allocation,
    // which would cost page faults again in every run.
    static constexpr size_t kLargestBlock = std::max<size_t>(kFirstBlock, (size_t{64} << 10) / sizeof(T));

    std::vector<std::unique_ptr<T[]>> blocks;
    T* next = nullptr;
    size_t left = 0;
    size_t block_objects = 0;
};
