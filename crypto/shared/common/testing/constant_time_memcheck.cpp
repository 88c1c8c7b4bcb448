// The constant-time comparison under valgrind's memcheck: the compared
// bytes are marked undefined, so that memcheck reports every conditional
// jump, move or memory address that depends on them; the results are
// marked defined again before they are checked. A comparison that leaves
// its loop at the first difference, or reads another count of bytes for
// other content, is reported.
//
// First a comparison that does leave early is run the same way and must
// be reported: the check can see what it looks for. Exit status 0 when the
// comparison is silent and right, 1 otherwise, 77 (skipped) outside
// valgrind. Built without the sanitizers, which valgrind cannot run with.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/shared/common/constant_time.h"

namespace {

// The comparison that must be reported: it leaves at the first difference.
__attribute__((noinline)) bool earlyExitEquality(const std::uint8_t* a, const std::uint8_t* b,
                                                 std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

struct Case {
  const char* name;
  std::size_t ownLength;
  std::size_t givenLength;
  std::size_t differsAt;  // SIZE_MAX: the common bytes are equal
  bool equal;
};

constexpr std::size_t kSame = SIZE_MAX;

// Heap blocks of exactly the lengths, so that memcheck also reports a read
// past either range.
struct Inputs {
  Inputs(const Case& c) : own(c.ownLength), given(c.givenLength) {
    for (std::size_t i = 0; i < own.size(); ++i) own[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < given.size(); ++i) {
      given[i] = i < own.size() ? own[i] : 0x5A;
    }
    if (c.differsAt != kSame) given[c.differsAt] ^= 0x10;
    VALGRIND_MAKE_MEM_UNDEFINED(own.data(), own.size());
    VALGRIND_MAKE_MEM_UNDEFINED(given.data(), given.size());
  }
  std::vector<std::uint8_t> own;
  std::vector<std::uint8_t> given;
};

}  // namespace

int main() {
  if (!RUNNING_ON_VALGRIND) {
    std::puts("skipped: not running under valgrind");
    return 77;
  }
  {
    Inputs probe(Case{"probe", 32, 32, 3, false});
    bool result = earlyExitEquality(probe.own.data(), probe.given.data(), 32);
    VALGRIND_MAKE_MEM_DEFINED(&result, sizeof result);
    if (VALGRIND_COUNT_ERRORS == 0) {
      std::puts("FAIL: memcheck did not report the early exit of the probe");
      return 1;
    }
  }
  const unsigned before = VALGRIND_COUNT_ERRORS;
  static const Case cases[] = {
      {"equal", 32, 32, kSame, true},           {"first byte differs", 32, 32, 0, false},
      {"last byte differs", 32, 32, 31, false}, {"middle byte differs", 32, 32, 16, false},
      {"given shorter", 32, 31, kSame, false},  {"given longer", 32, 33, kSame, false},
      {"both empty", 0, 0, kSame, true},
  };
  int failures = 0;
  for (const Case& c : cases) {
    Inputs inputs(c);
    const unsigned errorsBefore = VALGRIND_COUNT_ERRORS;
    bool result = Crypto::isEqualInConstantTime(inputs.own.data(), inputs.own.size(),
                                                inputs.given.data(), inputs.given.size());
    VALGRIND_MAKE_MEM_DEFINED(&result, sizeof result);
    const unsigned reported = VALGRIND_COUNT_ERRORS - errorsBefore;
    if (reported != 0 || result != c.equal) {
      std::printf("FAIL: %s: %u memcheck reports, result %d\n", c.name, reported, result ? 1 : 0);
      ++failures;
    }
  }
  if (failures == 0 && VALGRIND_COUNT_ERRORS == before) {
    std::puts("ok: no branch, address or read count depends on the compared bytes");
    return 0;
  }
  return 1;
}
