#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
// The C library's header is C: its one use of C's _Bool stands for bool.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define PLATFORM_X86 1
#endif

namespace platform {

// The processor's feature bits as the C library read them when the process
// started: asking the processor again (cpuid) traps to the hypervisor in a
// virtual machine, which cost a program's start more than all its CRC work.

bool has_crc32c_instruction() noexcept {
#ifdef PLATFORM_X86
  return CPU_FEATURE_PRESENT(SSE4_2);  // bit 20 of ECX, leaf 1
#else
  return false;
#endif
}

bool has_sha_instructions() noexcept {
#ifdef PLATFORM_X86
  // Bits 9 and 19 of ECX, leaf 1; bit 29 of EBX, leaf 7 subleaf 0.
  return CPU_FEATURE_PRESENT(SSSE3) && CPU_FEATURE_PRESENT(SSE4_1) && CPU_FEATURE_PRESENT(SHA);
#else
  return false;
#endif
}

#ifdef PLATFORM_X86
__attribute__((target("sse4.2"))) std::uint32_t crc32c_u32(std::uint32_t crc,
                                                           std::uint32_t word) noexcept {
  return _mm_crc32_u32(crc, word);
}

__attribute__((target("sse4.2"))) std::uint32_t crc32c_u64(std::uint32_t crc,
                                                           std::uint64_t word) noexcept {
  return static_cast<std::uint32_t>(_mm_crc32_u64(crc, word));
}

__attribute__((target("sse4.2"))) std::uint32_t crc32c_range_u32(
    std::uint32_t crc, const std::uint32_t* first, const std::uint32_t* last) noexcept {
  for (; first < last; ++first) crc = _mm_crc32_u32(crc, *first);
  return crc;
}

__attribute__((target("sse4.2"))) std::uint32_t crc32c_range_u64(
    std::uint32_t crc, const std::uint64_t* first, const std::uint64_t* last) noexcept {
  std::uint64_t c = crc;
  for (; first < last; ++first) c = _mm_crc32_u64(c, *first);
  return static_cast<std::uint32_t>(c);
}
#else
std::uint32_t crc32c_range_u32(std::uint32_t crc, const std::uint32_t*,
                               const std::uint32_t*) noexcept {
  return crc;
}
std::uint32_t crc32c_range_u64(std::uint32_t crc, const std::uint64_t*,
                               const std::uint64_t*) noexcept {
  return crc;
}
std::uint32_t crc32c_u32(std::uint32_t crc, std::uint32_t) noexcept { return crc; }
std::uint32_t crc32c_u64(std::uint32_t crc, std::uint64_t) noexcept { return crc; }
#endif

}  // namespace platform
