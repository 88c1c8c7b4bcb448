#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <nmmintrin.h>
#define PLATFORM_X86 1
#endif

namespace platform {

bool has_crc32c_instruction() noexcept {
#ifdef PLATFORM_X86
  static const bool present = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & bit_SSE4_2) != 0;  // bit 20 of ECX, leaf 1
  }();
  return present;
#else
  return false;
#endif
}

bool has_sha_instructions() noexcept {
#ifdef PLATFORM_X86
  static const bool present = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    if ((ecx & bit_SSSE3) == 0 || (ecx & bit_SSE4_1) == 0) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & bit_SHA) != 0;  // bit 29 of EBX, leaf 7 subleaf 0
  }();
  return present;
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
