// The processor features against the processor's own answer (cpuid).
#include "platform/cpu.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
TEST(Cpu, FeaturesAreTheProcessorsOwn) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  ASSERT_NE(__get_cpuid(1, &eax, &ebx, &ecx, &edx), 0);
  const bool sse42 = (ecx & bit_SSE4_2) != 0;
  const bool ssse3AndSse41 = (ecx & bit_SSSE3) != 0 && (ecx & bit_SSE4_1) != 0;
  bool sha = false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) sha = (ebx & bit_SHA) != 0;
  EXPECT_EQ(has_crc32c_instruction(), sse42);
  EXPECT_EQ(has_sha_instructions(), ssse3AndSse41 && sha);
}
#endif

}  // namespace
}  // namespace platform
