// The crypto buffers: storage rules of the three kinds, the wipe before
// release, the error texts and parameters, and the constant-time equality.
#include "crypto/shared/common/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "basisclient/diagnose/assert_error.h"
#include "crypto/shared/common/testing/wipe_checking_allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using zqtc::testing::rendered;

using testing::WipeCheckingAllocator;

std::string contentOf(const Buffer& b) {
  return b.size() == 0 ? std::string()
                       : std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Runs `body`, which must raise E, and checks the rendered message.
template <class E>
void expectRaised(const std::function<void()>& body, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "nothing raised, expected: " << message;
  } catch (const E& e) {
    EXPECT_EQ(rendered(e), message);
  }
}

TEST(DynamicBuffer, AppendGrowsExactlyAndWipesTheOldBlock) {
  WipeCheckingAllocator a;
  {
    DynamicBuffer b(a);
    EXPECT_EQ(b.capacity(), 0u);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(std::as_const(b).data(), nullptr);
    b.append("abc", 3);
    EXPECT_EQ(b.capacity(), 3u);
    b.append("defgh", 5);
    EXPECT_EQ(b.capacity(), 8u);
    EXPECT_EQ(b.size(), 8u);
    EXPECT_EQ(contentOf(b), "abcdefgh");
    ASSERT_EQ(a.freed.size(), 1u);
    EXPECT_EQ(a.freed[0], (std::pair<std::size_t, bool>{3, true}));
    b.append("", 0);  // nothing to add
    EXPECT_EQ(b.capacity(), 8u);
  }
  ASSERT_EQ(a.freed.size(), 2u);
  EXPECT_EQ(a.freed[1], (std::pair<std::size_t, bool>{8, true}));  // destruction wipes
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(DynamicBuffer, AppendingItsOwnContentSurvivesReallocation) {
  WipeCheckingAllocator a;
  DynamicBuffer b(a);
  b.append("xyz", 3);
  b.append(std::as_const(b).data(), b.size());
  EXPECT_EQ(contentOf(b), "xyzxyz");
  b.append(std::as_const(b).data() + 4, 2);
  EXPECT_EQ(contentOf(b), "xyzxyzyz");
}

TEST(DynamicBuffer, ClearKeepsOrReleasesStorage) {
  WipeCheckingAllocator a;
  DynamicBuffer b(a, 16);
  EXPECT_EQ(b.capacity(), 16u);
  EXPECT_EQ(b.size(), 0u);
  b.assign("secret", 6);
  const std::uint8_t* storage = std::as_const(b).data();
  b.clear(false);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), 16u);
  EXPECT_EQ(std::as_const(b).data(), storage);
  EXPECT_TRUE(a.freed.empty());
  b.assign("secret", 6);
  b.clear(true);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(std::as_const(b).data(), nullptr);
  ASSERT_EQ(a.freed.size(), 1u);
  EXPECT_EQ(a.freed[0], (std::pair<std::size_t, bool>{16, true}));
  b.clear(true);  // no storage: nothing happens
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(DynamicBuffer, ResizeRules) {
  WipeCheckingAllocator a;
  DynamicBuffer b(a);
  b.assign("0123456789", 10);
  b.resize(4, true, false);  // enough room: nothing moves, content stays
  EXPECT_EQ(b.capacity(), 10u);
  EXPECT_EQ(contentOf(b), "0123456789");
  b.resize(4, true, true);  // exact: a new block with the first 4 bytes
  EXPECT_EQ(b.capacity(), 4u);
  EXPECT_EQ(contentOf(b), "0123");
  b.resize(0, false, false);  // no keep empties
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), 4u);
  b.assign("ab", 2);
  b.resize(0, true, true);  // exact 0: the block goes, nothing is kept
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.size(), 0u);
  for (const auto& f : a.freed) EXPECT_TRUE(f.second);

  // Exhausted memory leaves the buffer as it was.
  b.assign("keep", 4);
  a.fail_after(0);
  EXPECT_THROW(b.resize(100, true, false), zqtc::bad_alloc);
  a.stop_failing();
  EXPECT_EQ(contentOf(b), "keep");
}

TEST(FixedSizeBuffer, ResizeLimitsAndSizeZero) {
  FixedSizeBuffer<16, false> iv;
  EXPECT_EQ(iv.capacity(), 16u);
  iv.assign("0123456789", 10);
  iv.resize(0, false, false);  // size 0 changes nothing at all
  EXPECT_EQ(iv.size(), 10u);
  iv.resize(4, true, false);
  EXPECT_EQ(iv.size(), 4u);
  iv.resize(16, false, true);
  EXPECT_EQ(iv.size(), 0u);
  expectRaised<zqtc::length_error>(
      [&] { iv.resize(17, true, false); },
      "Can't resize FixedSizeBuffer to size > BufSize (size: 17, BufferSize: 16)");
  try {
    iv.resize(17, true, false);
  } catch (const zqtc::length_error& e) {
    EXPECT_STREQ(e.parameter_value("BufSize"), "16");
    EXPECT_STREQ(e.parameter_value("size"), "17");
  }
  expectRaised<zqtc::length_error>([&] { iv.assign("01234567890123456", 17); },
                                   "Can't resize FixedSizeBuffer to size > BufSize (size: 17, "
                                   "BufferSize: 16)");

  DynamicBuffer d;
  d.assign("abc", 3);
  d.resize(0, false, false);
  EXPECT_EQ(d.size(), 0u);
}

TEST(FixedSizeBuffer, WipeInstancesZeroOnClearAndDestruction) {
  alignas(FixedSizeBuffer<32, true>) unsigned char storage[sizeof(FixedSizeBuffer<32, true>)];
  auto* key = ::new (storage) FixedSizeBuffer<32, true>;
  key->assign("0123456789abcdef0123456789abcdef", 32);
  const std::uint8_t* bytes = std::as_const(*key).data();
  key->clear(false);
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  key->assign("0123456789abcdef0123456789abcdef", 32);
  key->~FixedSizeBuffer();
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;  // NOLINT: inspected after

  FixedSizeBuffer<16, false> plain;
  plain.assign("salt", 4);
  plain.clear(true);
  EXPECT_EQ(plain.size(), 0u);
  EXPECT_EQ(std::as_const(plain).data()[0], 's');  // not wiped: not secret
}

TEST(ReferenceBuffer, ViewsAndSharing) {
  const char text[] = "hello";
  ReferenceBuffer fromText(text);
  EXPECT_EQ(fromText.capacity(), 5u);
  EXPECT_EQ(contentOf(fromText), "hello");
  EXPECT_EQ(fromText.data(), nullptr);  // the writable form
  EXPECT_EQ(ReferenceBuffer(static_cast<const char*>(nullptr)).size(), 0u);

  const zqtc::string s("a string of more than forty characters, on the heap");
  ReferenceBuffer fromString(s);
  EXPECT_EQ(std::as_const(fromString).data(), reinterpret_cast<const std::uint8_t*>(s.data()));
  EXPECT_EQ(fromString.size(), s.size());

  DynamicBuffer owner(32);
  owner.assign("abc", 3);
  ReferenceBuffer view(owner);
  EXPECT_EQ(view.capacity(), 32u);
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ(std::as_const(view).data(), std::as_const(owner).data());

  // The virtual assign shares; the byte assign refuses to write.
  ReferenceBuffer other(text, 5);
  Buffer& asBuffer = other;
  asBuffer.assign(owner);
  EXPECT_EQ(std::as_const(other).data(), std::as_const(owner).data());
  EXPECT_EQ(other.size(), 3u);
  expectRaised<zqtc::null_pointer>([&] { other.assign("xy", 2); },
                                   "can't write to readonly buffer");
  EXPECT_EQ(other.size(), 0u);  // the resize without keep had emptied the view
  asBuffer.assign(owner);
  expectRaised<zqtc::null_pointer>([&] { other.append("x", 1); }, "can't write to readonly buffer");
  EXPECT_EQ(other.size(), 3u);
  expectRaised<zqtc::null_pointer>([&] { other.at(0); }, "can't write to readonly buffer");
  expectRaised<zqtc::null_pointer>([&] { other.removeFront(1); }, "can't write to readonly buffer");
  expectRaised<zqtc::length_error>(
      [&] { other.resize(33, false, false); },
      "Can't resize ReferenceBuffer to size > BufferSize (size: 33, BufferSize: 32)");
  EXPECT_EQ(*std::as_const(other).at(2), 'c');
  other.clear(true);
  EXPECT_EQ(other.size(), 0u);
  EXPECT_EQ(owner.size(), 3u);

  // Copying a dynamic buffer's content into a fixed one.
  FixedSizeBuffer<16, false> copy;
  static_cast<Buffer&>(copy).assign(owner);
  EXPECT_EQ(contentOf(copy), "abc");
  EXPECT_NE(std::as_const(copy).data(), std::as_const(owner).data());
}

TEST(Buffer, AtCopyToRemoveFrontAndSetSizeUsed) {
  DynamicBuffer b;
  b.assign("abcdef", 6);
  EXPECT_EQ(*b.at(5), 'f');
  expectRaised<zqtc::out_of_range>([&] { b.at(6); }, "offset (6) >= size_used (6)");
  try {
    std::as_const(b).at(7);
  } catch (const zqtc::out_of_range& e) {
    EXPECT_STREQ(e.parameter_value("offset"), "7");
    EXPECT_STREQ(e.parameter_value("size_used"), "6");
  }
  *b.at(0) = 'A';

  char out[6];
  b.copyTo(out, sizeof out);
  EXPECT_EQ(std::string(out, 6), "Abcdef");
  expectRaised<zqtc::out_of_range>([&] { b.copyTo(out, 5); },
                                   "outbuffer for copyTo is not big enough to hold the whole "
                                   "Buffer content (size_used: 6 > size: 5)");
  DynamicBuffer().copyTo(nullptr, 0);  // no storage: nothing happens

  b.removeFront(0);
  b.removeFront(2);
  EXPECT_EQ(contentOf(b), "cdef");
  expectRaised<zqtc::length_error>([&] { b.removeFront(5); }, "size (5) > size_used (4)");
  const std::uint8_t* storage = std::as_const(b).data();
  b.removeFront(4);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), 6u);
  EXPECT_EQ(std::as_const(b).data(), storage);

  b.setSizeUsed(6);
  EXPECT_EQ(b.size(), 6u);
  expectRaised<zqtc::length_error>([&] { b.setSizeUsed(7); },
                                   "new size (7) bigger then available size (6)");
  try {
    b.setSizeUsed(9);
  } catch (const zqtc::length_error& e) {
    EXPECT_STREQ(e.parameter_value("size_used"), "9");
    EXPECT_STREQ(e.parameter_value("size_reserved"), "6");
  }
  EXPECT_EQ(b.size(), 6u);
}

TEST(Buffer, AssignFromItselfAndEmptySources) {
  DynamicBuffer b;
  b.assign("abc", 3);
  b.assign(std::as_const(b).data(), 3);  // own data, same size: nothing
  EXPECT_EQ(contentOf(b), "abc");
  b.assign(std::as_const(b).data() + 1, 2);  // overlapping part of itself
  EXPECT_EQ(contentOf(b), "bc");
  const std::size_t capacity = b.capacity();
  b.assign(nullptr, 0);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), capacity);
  static_cast<Buffer&>(b).assign(b);  // the virtual assign onto itself
}

TEST(BufferDeathTest, AssigningOwnDataWithAnotherLengthAsserts) {
  DynamicBuffer b;
  b.assign("abc", 3);
  EXPECT_DEATH(b.assign(std::as_const(b).data(), 2), "m_SizeUsed == size");
}

TEST(Buffer, CompareAndEquality) {
  DynamicBuffer b;
  b.assign("abc", 3);
  struct Case {
    const char* other;
    std::size_t length;
    int sign;
  };
  const Case cases[] = {{"abc", 3, 0},   {"abd", 3, -1}, {"abb", 3, 1}, {"ab", 2, 1},
                        {"abcd", 4, -1}, {"b", 1, -1},   {"", 0, 1}};
  for (const Case& c : cases) {
    const int r = b.compare(c.other, c.length);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.other;
    EXPECT_EQ(b.isEqual(c.other, c.length), c.sign == 0) << c.other;
  }
  DynamicBuffer empty;
  EXPECT_EQ(empty.compare(nullptr, 0), 0);
  ReferenceBuffer same("abc");
  EXPECT_TRUE(b.isEqual(same));
  EXPECT_FALSE(b.isEqual(ReferenceBuffer("abcd")));
}

TEST(Buffer, ConstantTimeEquality) {
  using namespace std::string_literals;
  const struct {
    std::string own;  // the buffer's content
    std::string given;
    bool equal;
  } cases[] = {
      {"abc", "abc", true},
      {"abc", "xbc", false},   // first byte differs
      {"abc", "abd", false},   // last byte differs
      {"abc", "abcd", false},  // given longer
      {"abcd", "abc", false},  // given shorter
      {"abc", "ab", false},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      // Bytes compared as bytes, zero bytes included.
      {"a\0c"s, "a\0c"s, true},
      {"a\0c"s, "a\0d"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own + " vs " + c.given);
    DynamicBuffer dynamic;
    dynamic.assign(c.own.data(), c.own.size());
    const ReferenceBuffer reference(c.own.data(), c.own.size());
    FixedSizeBuffer<8, true> fixed;
    fixed.assign(c.own.data(), c.own.size());
    for (const Buffer* b :
         {static_cast<const Buffer*>(&dynamic), static_cast<const Buffer*>(&reference),
          static_cast<const Buffer*>(&fixed)}) {
      EXPECT_EQ(b->isEqualConstantTime(c.given.data(), c.given.size()), c.equal);
      // It agrees with the plain comparison.
      EXPECT_EQ(b->isEqual(c.given.data(), c.given.size()), c.equal);
    }
  }
  // A shorter given range is never read: a null pointer with length 0 is safe.
  DynamicBuffer three;
  three.assign("abc", 3);
  EXPECT_FALSE(three.isEqualConstantTime(nullptr, 0));
  EXPECT_TRUE(DynamicBuffer().isEqualConstantTime(nullptr, 0));
  const char one = 'a';
  EXPECT_FALSE(three.isEqualConstantTime(&one, 1));

  // Every single-bit difference at every position is seen.
  std::uint8_t bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  FixedSizeBuffer<32, true> proof;
  proof.assign(bytes, 32);
  EXPECT_TRUE(proof.isEqualConstantTime(bytes, 32));
  for (int i = 0; i < 32; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::uint8_t flipped[32];
      std::memcpy(flipped, bytes, 32);
      flipped[i] ^= static_cast<std::uint8_t>(1u << bit);
      EXPECT_FALSE(proof.isEqualConstantTime(flipped, 32)) << i << ":" << bit;
    }
  }
}

}  // namespace
}  // namespace Crypto
