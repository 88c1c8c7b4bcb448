// The platform's aligned heap.
//
// Every block the template library's allocators hand out comes from here.
// Blocks are aligned to a power of two of at least 16 and are released with
// aligned_free; aligned_free(nullptr) is allowed. All functions are thread
// safe (they rest on the C library's heap).
//
// Rests on posix_memalign and malloc_usable_size; prepare_for_writing on
// madvise.
#pragma once

#include <cstddef>

namespace platform {

// A block of at least `size` bytes aligned to `alignment` (a power of two;
// values below 16 are raised to 16), or nullptr when the heap is exhausted or
// the size is too large. A size of 0 is taken as 1.
void* aligned_alloc(std::size_t size, std::size_t alignment) noexcept;

// Returns a block from aligned_alloc to the heap. nullptr does nothing.
void aligned_free(void* block) noexcept;

// The number of bytes usable in a block from aligned_alloc: at least what was
// asked for. 0 for nullptr.
std::size_t aligned_block_size(const void* block) noexcept;

// Asks the system to hand the pages that lie wholly within [block, block +
// size) to the process now, writable, instead of one at a time at the first
// write to each (a fault each, the most costly part of a fresh page): for a
// fresh block about to be written whole, as a file read into it or a pool's
// chunk. The bytes stay as they are. Only a hint: where the system cannot,
// nothing happens. Thread safe.
void prepare_for_writing(void* block, std::size_t size) noexcept;

}  // namespace platform
