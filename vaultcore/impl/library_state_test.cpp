// The library's state, last error and trace: init and shut-down count, the
// last error belongs to the thread that failed (and a long text is cut,
// never written past its space), the trace reaches the callbacks at the
// levels they ask for and not without them, and the FIPS property does not
// change under an initialised library.
#include "vaultcore/impl/library_state.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vaultcore/impl/testing/entries.h"

namespace vaultcore {
namespace {

TEST(LibraryState, InitAndShutDownCount) {
  ASSERT_EQ(impl::state(), nullptr);
  ASSERT_EQ(tessancr_init(), VC_OK);
  const impl::LibraryState* first = impl::state();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->context, nullptr);
  EXPECT_NE(first->aes256cbc, nullptr);
  EXPECT_FALSE(first->fipsActive);
  ASSERT_EQ(tessancr_init(), VC_OK);
  EXPECT_EQ(impl::state(), first);
  EXPECT_EQ(tessancr_shutdown(), VC_OK);
  EXPECT_EQ(impl::state(), first) << "the first shut-down of two inits ended the library";
  EXPECT_EQ(tessancr_shutdown(), VC_OK);
  EXPECT_EQ(impl::state(), nullptr);
  EXPECT_EQ(tessancr_shutdown(), VC_E_NOT_INITIALIZED);
  EXPECT_EQ(testing::lastError(), "80000009: not initialized");
}

// A failure is the failing thread's: another thread's last error stays as
// it was. The text of a code that is not the last error is the code's
// description; a failure text longer than the space for it is cut.
TEST(LibraryState, TheLastErrorIsTheFailingThreadsOwn) {
  tessancr_clear_error();
  EXPECT_EQ(testing::lastError(), "0: ");
  std::string inOther;
  std::thread other([&] {
    impl::fail("test", VC_E_BAD_DATA, "the other thread's %s", "failure");
    inOther = testing::lastError();
  });
  other.join();
  EXPECT_EQ(inOther, "80000007: the other thread's failure");
  EXPECT_EQ(testing::lastError(), "0: ");
  char* text = nullptr;
  ASSERT_EQ(tessancr_get_error_text(VC_E_NO_KEY, &text), VC_OK);
  EXPECT_STREQ(text, "no key");
  tessancr_free_error_text(text);
  EXPECT_EQ(tessancr_get_error_text(VC_E_NO_KEY, nullptr), VC_E_INVALID_ARGUMENT);
  const std::string long_text(2000, 'l');
  EXPECT_EQ(impl::fail("test", VC_E_FAILURE, "%s", long_text.c_str()), VC_E_FAILURE);
  EXPECT_EQ(testing::lastError(), "80000001: " + std::string(511, 'l'));
  tessancr_clear_error();
}

struct Message {
  std::int32_t level;
  std::string part1;
  std::string part2;
  std::string text;
};
std::mutex messagesMutex;
std::vector<Message> messages;
std::int32_t wantedLevel = 0;

std::int32_t levelCallback() { return wantedLevel; }
std::int32_t messageCallback(std::int32_t level, const char* part1, const char* part2,
                             const char* text) {
  const std::lock_guard<std::mutex> hold(messagesMutex);
  messages.push_back({level, part1, part2, text});
  return 0;
}

// Each message goes to the callback when the level callback asks for its
// level; a failure is one at level 1 with its code. Without callbacks
// nothing is written.
TEST(LibraryState, TheTraceReachesTheCallbacksAtTheirLevel) {
  EXPECT_EQ(tessancr_register_trace_callbacks(nullptr, &messageCallback), VC_E_INVALID_ARGUMENT);
  ASSERT_EQ(tessancr_register_trace_callbacks(&levelCallback, &messageCallback), VC_OK);
  for (const std::int32_t wanted : {0, 1, 3, 5}) {
    SCOPED_TRACE(wanted);
    wantedLevel = wanted;
    messages.clear();
    impl::fail("tessantest_entry", VC_E_INVALID_ARGUMENT, "no %s", "argument");
    impl::trace(3, "tessantest_entry", "info %d", 3);
    impl::trace(5, "tessantest_entry", "debug");
    std::vector<std::string> texts;
    for (const Message& m : messages) {
      EXPECT_EQ(m.part1, "Vaultcore");
      EXPECT_EQ(m.part2, "tessantest_entry");
      EXPECT_LE(m.level, wanted);
      texts.push_back(m.text);
    }
    std::vector<std::string> expected;
    if (wanted >= 1) expected.push_back("no argument (0x80000003)");
    if (wanted >= 3) expected.push_back("info 3");
    if (wanted >= 5) expected.push_back("debug");
    EXPECT_EQ(texts, expected);
  }
  ASSERT_EQ(tessancr_remove_trace_callbacks(), VC_OK);
  messages.clear();
  impl::fail("tessantest_entry", VC_E_FAILURE, "unheard");
  EXPECT_TRUE(messages.empty());
  tessancr_clear_error();
}

// The FIPS request is made before init; under an initialised library only
// the value it runs with is taken. Other names are unknown.
TEST(LibraryState, TheFipsPropertyDoesNotChangeUnderAnInitialisedLibrary) {
  testing::InitializedLibrary library;
  std::int32_t active = -1;
  ASSERT_EQ(tessancr_get_property_int(VC_PROPERTY_FIPS_ACTIVE, &active), VC_OK);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(tessancr_set_property_int(VC_PROPERTY_FIPS_ACTIVE, 1), VC_E_STATE);
  EXPECT_EQ(testing::lastError(),
            "80000008: FIPS_140_2_CRYPTO_KERNEL_ACTIVE cannot change while the library is "
            "initialized");
  EXPECT_EQ(tessancr_set_property_int(VC_PROPERTY_FIPS_ACTIVE, 0), VC_OK);
  EXPECT_EQ(tessancr_set_property_int("NO_SUCH_PROPERTY", 1), VC_E_UNKNOWN_NAME);
  EXPECT_EQ(tessancr_get_property_int("NO_SUCH_PROPERTY", &active), VC_E_UNKNOWN_NAME);
  EXPECT_EQ(tessancr_get_property_int(VC_PROPERTY_FIPS_ACTIVE, nullptr), VC_E_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace vaultcore
