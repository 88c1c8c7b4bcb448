// The system random source and the entropy sources: whole fills, the
// replaceable source, and the fixed order of the entropy sources with a
// failing random source left out.
#include "platform/system_random.h"

#include "platform/testing/failing_system_random.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(SystemRandom, KernelFillsWholeRequests) {
  // 1 MiB is more than one getrandom call hands out at once.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{20}, std::size_t{4096}, std::size_t{1} << 20}) {
    std::vector<std::uint8_t> a(size + 1, 0), b(size + 1, 0);
    ASSERT_EQ(kernel_random(a.data(), size), 0) << size;
    ASSERT_EQ(kernel_random(b.data(), size), 0) << size;
    EXPECT_EQ(a[size], 0) << "wrote past the request of " << size;
    if (size >= 20) {
      EXPECT_NE(a, b) << size;
      // A filled tail: not left at zero (2^-160 chance of a false alarm).
      EXPECT_NE(std::vector<std::uint8_t>(a.end() - 21, a.end() - 1),
                std::vector<std::uint8_t>(20, 0));
    }
  }
  EXPECT_EQ(kernel_random(nullptr, 0), 0);
}

TEST(SystemRandom, InstalledSourceIsUsedUntilRestored) {
  EXPECT_EQ(current_system_random_source(), &kernel_random);
  {
    ScopedFailingSystemRandom failing;
    EXPECT_EQ(current_system_random_source(), &ScopedFailingSystemRandom::fail);
    std::uint8_t byte;
    EXPECT_EQ(current_system_random_source()(&byte, 1), EIO);
  }
  EXPECT_EQ(current_system_random_source(), &kernel_random);
  // Null puts the kernel's generator back.
  install_system_random_source(&ScopedFailingSystemRandom::fail);
  EXPECT_EQ(install_system_random_source(nullptr), &ScopedFailingSystemRandom::fail);
  EXPECT_EQ(current_system_random_source(), &kernel_random);
}

std::vector<std::size_t> sourceSizes(std::vector<std::string>* contents = nullptr) {
  struct Seen {
    std::vector<std::size_t> sizes;
    std::vector<std::string> contents;
  } seen;
  gather_entropy(
      [](void* context, const void* bytes, std::size_t length) noexcept {
        auto* s = static_cast<Seen*>(context);
        s->sizes.push_back(length);
        s->contents.emplace_back(static_cast<const char*>(bytes), length);
      },
      &seen);
  if (contents != nullptr) *contents = seen.contents;
  return seen.sizes;
}

TEST(EntropySources, FixedOrderWithEverySource) {
  std::vector<std::string> first, second;
  const std::vector<std::size_t> expected = {4, 4, 4, 16, 16, 16, 16, 16, 18 * 8, 11 * 8, 20};
  EXPECT_EQ(sourceSizes(&first), expected);
  EXPECT_EQ(sourceSizes(&second), expected);
  // The ids stay, the monotonic clock and the random bytes move on.
  EXPECT_EQ(first[0], second[0]);
  std::uint32_t pid;
  std::memcpy(&pid, first[0].data(), sizeof pid);
  EXPECT_EQ(pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_NE(first[4], second[4]);
  EXPECT_NE(first[10], second[10]);
}

TEST(EntropySources, FailingRandomSourceIsLeftOut) {
  ScopedFailingSystemRandom failing;
  const std::vector<std::size_t> expected = {4, 4, 4, 16, 16, 16, 16, 16, 18 * 8, 11 * 8};
  EXPECT_EQ(sourceSizes(), expected);
}

}  // namespace
}  // namespace platform
