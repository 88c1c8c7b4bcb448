// Type tags through real streams: every registered class writes its tag,
// and its factory, found by the index in the first word, reads the second
// word back and builds an empty object of the same class.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "zqt/base/exception_registry.h"
#include "zqt/base/sstream.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using testing::counting_allocator;

std::string bytes_of(stringstream& s) {
  const string text = s.str();
  return std::string(text.data(), text.size());
}

TEST(TypeTagStreams, EveryRegisteredClassRoundTrips) {
  counting_allocator a;
  int classes = 0;
  for (std::uint32_t index = 1; index < 0x10000; ++index) {
    const exception_factory factory = registered_exception_type(static_cast<std::uint16_t>(index));
    if (factory == nullptr) continue;
    ++classes;
    // An object of the class, from the second tag word alone.
    stringstream second(a);
    impl::write_be32(second, impl::type_tag_second_word);
    allocated_ptr<exception> first_object;
    factory(first_object, second, a);
    ASSERT_TRUE(first_object) << index;

    // Its tag, read back: the first word names the factory.
    stringstream tag(a);
    first_object->write_type_tag(tag);
    ASSERT_TRUE(tag.good());
    const std::uint32_t first_word = impl::read_be32(tag);
    EXPECT_EQ(first_word, impl::type_tag_base + index);
    const exception_factory found =
        registered_exception_type(static_cast<std::uint16_t>(first_word - impl::type_tag_base));
    ASSERT_EQ(found, factory) << index;
    allocated_ptr<exception> again;
    found(again, tag, a);
    ASSERT_TRUE(again);
    const exception& rebuilt = *again;
    const exception& original = *first_object;
    EXPECT_EQ(typeid(rebuilt), typeid(original)) << index;
    EXPECT_FALSE(again->has_record());
    EXPECT_EQ(again->error_code(), -2);
    EXPECT_TRUE(tag.good());
    EXPECT_EQ(tag.rdbuf()->sgetc(), char_traits<char>::eof());  // all eight bytes taken
  }
  EXPECT_GE(classes, 27);  // the library's own; other tests may register more
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(TypeTagStreams, TheBaseClassTagBytes) {
  stringstream s(allocator::get_default());
  const exception e(impl::empty_exception);
  e.write_type_tag(s);
  EXPECT_EQ(bytes_of(s), std::string("\xFA\xCE\x00\x00\xFA\xCA\xDE\x01", 8));
}

TEST(TypeTagStreams, AShortStreamIsEofAndFailAndNoTagWord) {
  stringstream s(allocator::get_default());
  s.write("\xFA\xCA\xDE", 3);
  EXPECT_EQ(impl::read_be32(s), 0u);
  EXPECT_EQ(s.rdstate(), ios_base::eofbit | ios_base::failbit);

  stringstream raising(allocator::get_default());
  raising.write("\xFA", 1);
  raising.exceptions(ios_base::failbit);
  EXPECT_THROW(impl::read_be32(raising), ios_base::failure);

  // The factory then reports the word as wrong.
  stringstream empty(allocator::get_default());
  allocated_ptr<exception> result;
  try {
    registered_exception_type(exception_index::out_of_range)(result, empty,
                                                             allocator::get_default());
    FAIL() << "no error raised";
  } catch (const runtime_error& e) {
    EXPECT_TRUE(e.is(ERR_ZQT_MEM_ERROR()));
    EXPECT_STREQ(e.parameter_value("CURRENT"), "0");
    EXPECT_STREQ(e.parameter_value("EXPECT"), "4207599105");
  }
  EXPECT_FALSE(result);
}

}  // namespace
}  // namespace zqtc
