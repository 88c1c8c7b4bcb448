#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/system_error.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

// Stand-ins for the crypto layer's classes, which register themselves the
// same way when that layer is linked.
namespace Crypto {

using zqtc::exception_index::crypto_exception;
using zqtc::exception_index::crypto_root_key_store;
using zqtc::exception_index::crypto_root_key_store_invalid_format;
using zqtc::exception_index::crypto_root_key_store_invalid_master_key;
using zqtc::exception_index::crypto_root_key_store_record_not_found;

class Exception : public zqtc::typed_exception<Exception, zqtc::exception, crypto_exception> {
 public:
  using typed_exception::typed_exception;
};
class RootKeyStoreException
    : public zqtc::typed_exception<RootKeyStoreException, Exception, crypto_root_key_store> {
 public:
  using typed_exception::typed_exception;
};
class RootKeyStoreRecordNotFoundException
    : public zqtc::typed_exception<RootKeyStoreRecordNotFoundException, RootKeyStoreException,
                                   crypto_root_key_store_record_not_found> {
 public:
  using typed_exception::typed_exception;
};
class RootKeyStoreInvalidFormatException
    : public zqtc::typed_exception<RootKeyStoreInvalidFormatException, RootKeyStoreException,
                                   crypto_root_key_store_invalid_format> {
 public:
  using typed_exception::typed_exception;
};
class RootKeyStoreInvalidMasterKeyException
    : public zqtc::typed_exception<RootKeyStoreInvalidMasterKeyException, RootKeyStoreException,
                                   crypto_root_key_store_invalid_master_key> {
 public:
  using typed_exception::typed_exception;
};

inline constexpr char kSource[] = "crypto/shared/common/impl/Exception";

}  // namespace Crypto

namespace zqtc {
namespace {

using zqtc::testing::abort_line;
using zqtc::testing::counting_allocator;
using zqtc::testing::recording_hooks;
using zqtc::testing::rendered;

// Runs `raise`, which must raise; returns the exception caught as the base.
template <class Catch>
void expect_raised(const std::function<void()>& raise,
                   const std::function<void(const Catch&)>& check) {
  try {
    raise();
    ADD_FAILURE() << "nothing raised";
  } catch (const Catch& e) {
    check(e);
  }
}

// Whether `e` is a T; a base of exception always is (a cast to it cannot
// fail, and the compiler rejects the test of its never-null result).
template <class T>
bool is_a(const exception& e) {
  if constexpr (std::is_base_of_v<T, exception>) {
    return true;
  } else {
    return dynamic_cast<const T*>(&e) != nullptr;
  }
}

// Every class with a constructor: its index, definition and parameters, and
// that a raise is caught by the class, its family and the base.
TEST(ExceptionFamilies, Table) {
  struct case_t {
    std::function<void()> raise;
    bool (*is_class)(const exception&);
    bool (*is_family)(const exception&);
    std::uint16_t index;
    std::int32_t code;
    const char* message_template;
    const char* message;
  };
  const case_t cases[] = {
      {[] { raise_exception(bad_alloc("f", 1, "why")); }, is_a<bad_alloc>, is_a<exception>, 1,
       1000002, "Allocation failed $REASON$", "Allocation failed why"},
      {[] { raise_exception(logic_error("f", 1, 77, "own $X$")); }, is_a<logic_error>,
       is_a<exception>, 5, 77, "own $X$", "own $X$"},
      {[] { raise_exception(logic_error("f", 1, ERR_ZQT_UNREACHABLE())); }, is_a<logic_error>,
       is_a<exception>, 5, 1000090, "Reached unreachable code", "Reached unreachable code"},
      {[] { raise_exception(logic_error("f", 1, "text")); }, is_a<logic_error>, is_a<exception>, 5,
       1000014, "text", "text"},
      {[] { raise_exception(invalid_argument("f", 1)); }, is_a<invalid_argument>, is_a<logic_error>,
       7, 1000010, "Invalid argument", "Invalid argument"},
      {[] { raise_exception(invalid_argument("f", 1, "bad")); }, is_a<invalid_argument>,
       is_a<logic_error>, 7, 1000010, "bad", "bad"},
      {[] { raise_exception(length_error("f", 1, "long")); }, is_a<length_error>, is_a<logic_error>,
       8, 1000016, "long", "long"},
      {[] { raise_exception(out_of_range("f", 1, "range")); }, is_a<out_of_range>,
       is_a<logic_error>, 9, 1000003, "range", "range"},
      {[] { throw_out_of_range("f", 1, 5, 0, 3); }, is_a<out_of_range>, is_a<logic_error>, 9,
       1000003, "Index $IDX$ out of range [$BEG$, $END$)", "Index 5 out of range [0, 3)"},
      {[] { raise_exception(runtime_error("f", 1, "rt")); }, is_a<runtime_error>, is_a<exception>,
       10, 1000013, "rt", "rt"},
      {[] { throw_bad_data("f", 1, -7); }, is_a<runtime_error>, is_a<exception>, 10, 1000033,
       "Data error, unexpected value: $BAD_DATA$", "Data error, unexpected value: -7"},
      {[] { raise_exception(overflow_error("f", 1, "over")); }, is_a<overflow_error>,
       is_a<runtime_error>, 11, 1000024, "over", "over"},
      {[] { raise_exception(overflow_error("f", 1, ERR_ZQT_INT_OVERFLOW())); },
       is_a<overflow_error>, is_a<runtime_error>, 11, 1000024, "Integer overflow",
       "Integer overflow"},
      {[] { raise_exception(underflow_error("f", 1, "under")); }, is_a<underflow_error>,
       is_a<runtime_error>, 13, 1000017, "under", "under"},
      {[] { throw_null_pointer("f", 1); }, is_a<null_pointer>, is_a<runtime_error>, 14, 1000021,
       "Null pointer dereference", "Null pointer dereference"},
      {[] { raise_exception(null_pointer("f", 1, "null")); }, is_a<null_pointer>,
       is_a<runtime_error>, 14, 1000021, "null", "null"},
      {[] { raise_exception(impl::ios_base_failure("f", 1, "io")); }, is_a<impl::ios_base_failure>,
       is_a<exception>, 15, 1000087, "io", "io"},
      {[] { raise_exception(rvalue_error("f", 1, "view")); }, is_a<rvalue_error>, is_a<exception>,
       17, 1000011, "RValue change: $STR$", "RValue change: view"},
      {[] { throw_regex_error("f", 1, 4, nullptr); }, is_a<regex_error>, is_a<runtime_error>, 20,
       1000037, "Regular expression error no.ERR_ZQT_REGEXP+$ERR_NO$:$ERR_MSG$",
       "Regular expression error no.ERR_ZQT_REGEXP+4:regex_error(error_brack): The expression "
       "contained mismatched [ and ]."},
      {[] { throw_regex_error("f", 1, 99, nullptr); }, is_a<regex_error>, is_a<runtime_error>, 20,
       1000037, "Regular expression error no.ERR_ZQT_REGEXP+$ERR_NO$:$ERR_MSG$",
       "Regular expression error no.ERR_ZQT_REGEXP+99:regex_error"},
      {[] { throw_regex_error("f", 1, 2, "own"); }, is_a<regex_error>, is_a<runtime_error>, 20,
       1000037, "Regular expression error no.ERR_ZQT_REGEXP+$ERR_NO$:$ERR_MSG$",
       "Regular expression error no.ERR_ZQT_REGEXP+2:own"},
      {[] { raise_exception(time_overflow_error("f", 1, "year", 99999)); },
       is_a<time_overflow_error>, is_a<overflow_error>, 22, 1000025,
       "Time overflow \"$MSG$\": $VAL$", "Time overflow \"year\": 99999"},
      {[] { raise_exception(invalid_guid_symbol(156, 'G')); }, is_a<invalid_guid_symbol>,
       is_a<runtime_error>, 25, 1000032, "Unexpected GUID symbol: $SYMB$",
       "Unexpected GUID symbol: G"},
      {[] { throw_abort_flag_set("f", 1); }, is_a<exception>, is_a<exception>, 0, 1000093,
       "Abort flag set", "Abort flag set"},
  };
  for (const case_t& c : cases) {
    expect_raised<exception>(c.raise, [&c](const exception& e) {
      EXPECT_TRUE(c.is_class(e)) << c.message;
      EXPECT_TRUE(c.is_family(e)) << c.message;
      EXPECT_EQ(e.error_code(), c.code) << c.message;
      EXPECT_STREQ(e.what(), c.message_template);
      EXPECT_EQ(rendered(e), c.message);
    });
  }
  // The index of each class, as its type tag carries it.
  const std::vector<std::uint16_t> indices = {bad_alloc::type_index,
                                              bad_cast::type_index,
                                              bad_typeid::type_index,
                                              bad_exception::type_index,
                                              logic_error::type_index,
                                              domain_error::type_index,
                                              invalid_argument::type_index,
                                              length_error::type_index,
                                              out_of_range::type_index,
                                              runtime_error::type_index,
                                              overflow_error::type_index,
                                              range_error::type_index,
                                              underflow_error::type_index,
                                              null_pointer::type_index,
                                              impl::ios_base_failure::type_index,
                                              invalid_iterator_error::type_index,
                                              rvalue_error::type_index,
                                              incomparable_iterators::type_index,
                                              invalid_unicode_symbol::type_index,
                                              regex_error::type_index,
                                              wrong_enum_type::type_index,
                                              time_overflow_error::type_index,
                                              time_conversion_error::type_index,
                                              bad_weak_ptr::type_index,
                                              invalid_guid_symbol::type_index,
                                              bad_numa_alloc::type_index,
                                              system_error::type_index,
                                              exception::type_index};
  const std::vector<std::uint16_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                               21, 22, 23, 24, 25, 30, 31, 0};
  EXPECT_EQ(indices, expected);
}

TEST(ExceptionFamilies, BadAllocAndPlatformBases) {
  recording_hooks hooks;
  {
    const bad_alloc quiet("f", 1, true);
    EXPECT_EQ(rendered(quiet), "Allocation failed ");
    quiet.set_handled();
  }
  EXPECT_TRUE(hooks.out_of_memory.empty());
  {
    const bad_alloc loud("f", 1, false);
    loud.set_handled();
  }
  EXPECT_EQ(hooks.out_of_memory, std::vector<std::int32_t>{1000002});

  try {
    throw_bad_alloc(__FILE__, __LINE__);
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "Allocation failed $REASON$");
    dynamic_cast<const exception&>(e).set_handled();
  }
  counting_allocator a;
  allocated_ptr<exception> numa;
  impl::exception_from_tag<bad_numa_alloc>(numa, impl::type_tag_second_word, a, "f", 1);
  try {
    numa->raise();
  } catch (const std::bad_alloc& e) {
    EXPECT_NE(dynamic_cast<const bad_numa_alloc*>(&e), nullptr);
  }
  for (const auto& make : std::vector<std::function<void(allocated_ptr<exception>&)>>{
           [&a](auto& p) { impl::exception_from_tag<bad_cast>(p, 0xFACADE01u, a, "f", 1); },
           [&a](auto& p) { impl::exception_from_tag<bad_typeid>(p, 0xFACADE01u, a, "f", 1); },
           [&a](auto& p) { impl::exception_from_tag<bad_exception>(p, 0xFACADE01u, a, "f", 1); }}) {
    allocated_ptr<exception> p;
    make(p);
    try {
      p->raise();
    } catch (const std::exception& e) {  // through the platform base
      EXPECT_NE(std::string(e.what()).find("UNDEFINED FILE NAME"), std::string::npos);
      const bool standard = dynamic_cast<const std::bad_cast*>(&e) != nullptr ||
                            dynamic_cast<const std::bad_typeid*>(&e) != nullptr ||
                            dynamic_cast<const std::bad_exception*>(&e) != nullptr;
      EXPECT_TRUE(standard);
    }
  }
}

TEST(ExceptionRegistry, EveryLibraryIndexIsRegistered) {
  const std::set<std::uint16_t> library = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                           15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31};
  for (std::uint32_t index = 0; index < 100; ++index) {
    EXPECT_EQ(registered_exception_type(static_cast<std::uint16_t>(index)) != nullptr,
              library.count(static_cast<std::uint16_t>(index)) == 1)
        << index;
  }
  // The factories name the source files of their classes.
  EXPECT_EQ(registered_exception_type(9),
            (&impl::exception_factory_for<out_of_range, impl::stdexcept_source>));
  EXPECT_EQ(registered_exception_type(1),
            (&impl::exception_factory_for<bad_alloc, impl::new_source>));
  EXPECT_EQ(registered_exception_type(25),
            (&impl::exception_factory_for<invalid_guid_symbol, impl::guid_source>));
  EXPECT_EQ(registered_exception_type(31),
            (&impl::exception_factory_for<system_error, impl::system_error_source>));
  EXPECT_EQ(registered_exception_type(14),
            (&impl::exception_factory_for<null_pointer, impl::zqt_except_source>));
}

TEST(ExceptionRegistry, TagBytes) {
  struct case_t {
    std::uint16_t index;
    std::array<std::uint8_t, 8> bytes;
  };
  const case_t cases[] = {
      {0, {0xFA, 0xCE, 0x00, 0x00, 0xFA, 0xCA, 0xDE, 0x01}},
      {5, {0xFA, 0xCE, 0x00, 0x05, 0xFA, 0xCA, 0xDE, 0x01}},
      {31, {0xFA, 0xCE, 0x00, 0x1F, 0xFA, 0xCA, 0xDE, 0x01}},
      {100, {0xFA, 0xCE, 0x00, 0x64, 0xFA, 0xCA, 0xDE, 0x01}},
      {200, {0xFA, 0xCE, 0x00, 0xC8, 0xFA, 0xCA, 0xDE, 0x01}},
      {204, {0xFA, 0xCE, 0x00, 0xCC, 0xFA, 0xCA, 0xDE, 0x01}},
      {0xFFFF, {0xFA, 0xCE, 0xFF, 0xFF, 0xFA, 0xCA, 0xDE, 0x01}},
  };
  for (const case_t& c : cases) EXPECT_EQ(impl::type_tag_bytes(c.index), c.bytes) << c.index;
  for (std::uint32_t index = 1; index < 32; ++index) {
    const auto bytes = impl::type_tag_bytes(static_cast<std::uint16_t>(index));
    EXPECT_EQ(bytes[3], index);
  }
}

// The second tag word gives an empty object of the class in the given
// allocator; any other word raises ERR_ZQT_MEM_ERROR at the factory's file.
TEST(ExceptionRegistry, FactoryFromSecondWord) {
  counting_allocator a;
  {
    allocated_ptr<exception> result;
    impl::exception_from_tag<system_error>(result, 0xFACADE01u, a, impl::system_error_source, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.get_allocator(), &a);
    const auto* made = dynamic_cast<const system_error*>(result.get());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->has_record());
    EXPECT_EQ(made->error_code(), -2);
    EXPECT_EQ(made->line_number(), -1);
    EXPECT_STREQ(made->file_name(), "UNDEFINED FILE NAME");
    EXPECT_EQ(made->code().value(), 0);
    EXPECT_EQ(&made->code().category(), &generic_category());
    EXPECT_EQ(a.live_blocks(), 1);

    // A wrong word leaves the holder as it was.
    expect_raised<runtime_error>(
        [&] { impl::exception_from_tag<out_of_range>(result, 0xFACE0005u, a, "zqt/x", 42); },
        [](const runtime_error& e) {
          EXPECT_EQ(e.error_code(), 1000027);
          EXPECT_STREQ(e.file_name(), "zqt/x");
          EXPECT_EQ(e.line_number(), 42);
          EXPECT_STREQ(e.parameter_value("CURRENT"), "4207804421");
          EXPECT_STREQ(e.parameter_value("EXPECT"), "4207599105");
          EXPECT_EQ(rendered(e), "Memory corruption: \"4207804421\", expected: \"4207599105\"");
        });
    EXPECT_NE(dynamic_cast<const system_error*>(result.get()), nullptr);

    impl::exception_from_tag<out_of_range>(result, 0xFACADE01u, a, "f", 1);
    EXPECT_NE(dynamic_cast<const out_of_range*>(result.get()), nullptr);
    EXPECT_EQ(a.live_blocks(), 1);
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(ExceptionRegistry, CryptoIndicesPlugIn) {
  register_exception_class<Crypto::Exception, Crypto::kSource>();
  register_exception_class<Crypto::RootKeyStoreException, Crypto::kSource>();
  register_exception_class<Crypto::RootKeyStoreRecordNotFoundException, Crypto::kSource>();
  register_exception_class<Crypto::RootKeyStoreInvalidFormatException, Crypto::kSource>();
  register_exception_class<Crypto::RootKeyStoreInvalidMasterKeyException, Crypto::kSource>();
  register_exception_class<Crypto::Exception, Crypto::kSource>();  // again: no change
  for (std::uint16_t index = 200; index <= 204; ++index) {
    EXPECT_NE(registered_exception_type(index), nullptr) << index;
  }
  EXPECT_EQ(registered_exception_type(200),
            (&impl::exception_factory_for<Crypto::Exception, Crypto::kSource>));
  EXPECT_EQ(registered_exception_type(205), nullptr);

  counting_allocator a;
  allocated_ptr<exception> result;
  impl::exception_from_tag<Crypto::RootKeyStoreInvalidFormatException>(result, 0xFACADE01u, a,
                                                                       Crypto::kSource, 1);
  try {
    result->raise();
  } catch (const Crypto::RootKeyStoreException& e) {
    EXPECT_NE(dynamic_cast<const Crypto::RootKeyStoreInvalidFormatException*>(&e), nullptr);
    EXPECT_EQ(e.error_code(), -2);
  }
}

allocated_ptr<exception>& other_factory(allocated_ptr<exception>& result, istream&, allocator&) {
  return result;
}

TEST(ExceptionRegistryDeathTest, ConflictingRegistrationAborts) {
  register_exception_type(5, registered_exception_type(5));  // the same: no change
  EXPECT_DEATH(
      register_exception_type(5, &other_factory),
      abort_line("zqt/base/impl/error_registry", 42, "Exception type is already registered: 0x5"));
  register_exception_class<Crypto::Exception, Crypto::kSource>();
  EXPECT_DEATH(
      register_exception_type(200, &other_factory),
      abort_line("zqt/base/impl/error_registry", 42, "Exception type is already registered: 0xc8"));
}

}  // namespace
}  // namespace zqtc
