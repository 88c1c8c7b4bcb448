// Test support: where a byte string lies in the process's own heap, read as
// a core file would hold it: every private writable mapping that no file
// backs ("[heap]" and the anonymous mappings of allocator arenas, large
// blocks and thread stacks), read through /proc/self/mem. The main stack is
// left out (it holds the caller's own copy of what it looks for), and so
// are the scanner's own pages and mappings of 256 MiB and more (the
// shadow memory of a sanitizer, which holds no program data; a test's
// allocations never come near that size).
// Freed blocks count: whatever a block held when it was given back without
// being wiped is found here. The pages are read by the kernel, not by the
// program's own loads, so a sanitizer build reads its freed (poisoned)
// blocks without a report; its quarantine keeps them from reuse, so that
// every freed copy of a run is still there to be found.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The addresses at which `needle` (not empty) starts, in address order; an
// occurrence that spans two adjacent mappings is found as well. Empty when
// the maps cannot be read (no /proc).
inline std::vector<std::uintptr_t> findInHeap(std::string_view needle) {
  std::vector<std::uintptr_t> ranges;  // start, end pairs, read before any scanning
  if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
      unsigned long start = 0;
      unsigned long end = 0;
      char perms[8] = {};
      char path[256] = {};
      if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %255s", &start, &end, perms, path) < 3) {
        continue;
      }
      if (perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p') continue;
      if (path[0] != '\0' && std::strcmp(path, "[heap]") != 0) continue;
      if (end - start >= (1ul << 28)) continue;
      ranges.push_back(start);
      ranges.push_back(end);
    }
    std::fclose(maps);
  }
  std::vector<std::uintptr_t> hits;
  if (ranges.empty() || needle.empty()) return hits;
  // The window lives in a mapping of its own, outside the ranges above,
  // and is wiped before it goes.
  constexpr std::size_t kChunk = 1 << 20;
  const std::size_t overlap = needle.size() - 1;
  void* mapped =
      mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return hits;
  auto* window = static_cast<char*>(mapped);
  const int mem = ::open("/proc/self/mem", O_RDONLY);
  std::uintptr_t previousEnd = 0;
  std::size_t carried = 0;  // bytes of the previous read kept at the window's start
  for (std::size_t r = 0; mem >= 0 && r < ranges.size(); r += 2) {
    if (ranges[r] != previousEnd) carried = 0;
    for (std::uintptr_t at = ranges[r]; at < ranges[r + 1];) {
      const std::size_t want = std::min<std::uintptr_t>(kChunk, ranges[r + 1] - at);
      const ssize_t got = ::pread(mem, window + carried, want, static_cast<off_t>(at));
      if (got <= 0) {
        carried = 0;
        at += want;
        continue;
      }
      const std::size_t total = carried + static_cast<std::size_t>(got);
      const std::uintptr_t base = at - carried;
      // Every start, overlapping ones included, found by the library's
      // search rather than one comparison per byte.
      const std::string_view read(window, total);
      for (std::size_t i = read.find(needle); i != std::string_view::npos;
           i = read.find(needle, i + 1)) {
        hits.push_back(base + i);
      }
      carried = std::min(overlap, total);
      std::memmove(window, window + total - carried, carried);
      at += static_cast<std::uintptr_t>(got);
    }
    previousEnd = ranges[r + 1];
  }
  if (mem >= 0) ::close(mem);
  volatile char* wipe = window;
  for (std::size_t i = 0; i < kChunk + overlap; ++i) wipe[i] = 0;
  munmap(mapped, kChunk + overlap);
  return hits;
}

// The bytes at the start of a freed block that an allocator may take over
// for its lists: glibc's a pointer and a key (16 bytes), the address
// sanitizer's quarantine the free context (8).
inline constexpr std::size_t FREED_BLOCK_HEAD = 16;

// Where the copies of `secret` lie in the heap, freed blocks whose first
// bytes the allocator took over included: the starts of its tail after
// FREED_BLOCK_HEAD bytes, one for each copy (the tail is found nowhere
// else). A secret shorter than FREED_BLOCK_HEAD + 8 bytes is looked for
// whole, as findInHeap does.
inline std::vector<std::uintptr_t> findSecretInHeap(std::string_view secret) {
  if (secret.size() < FREED_BLOCK_HEAD + 8) return findInHeap(secret);
  return findInHeap(secret.substr(FREED_BLOCK_HEAD));
}

}  // namespace testing_support
