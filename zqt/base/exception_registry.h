// The exception-type registry and the type tags of exception classes.
//
// Every exception class has a 16-bit type index (exception_index below).
// Its write_type_tag writes an 8-byte tag, two 32-bit words most significant
// byte first: 0xFACE0000 plus the index, then 0xFACADE01. Its factory,
// registered for the index before main, reads the second word from a stream
// and builds an empty object of the class (no record, file
// "UNDEFINED FILE NAME", line -1, code -2) in memory of a given allocator; a
// wrong word raises zqtc::runtime_error with ERR_ZQT_MEM_ERROR (CURRENT the
// word read, EXPECT 4207599105). The registry is a table of 65536 slots;
// registering a second, different factory for an index ends the process.
// Registration happens during start-up; lookups may come from any thread.
//
// A class outside the template library plugs in with typed_exception
// (zqt/base/typed_exception.h) and one registration at start-up:
//   inline constexpr char kSource[] = "crypto/shared/common/impl/Exception";
//   [[maybe_unused]] const bool registered =
//       (zqtc::register_exception_class<Crypto::Exception, kSource>(), true);
#pragma once

#include <array>
#include <cstdint>

#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/iosfwd.h"

namespace zqtc {

// The type indices of the system's exception classes. 26 to 29 and 32 to 99
// stay empty.
namespace exception_index {
inline constexpr std::uint16_t exception = 0;  // the base class; not registered
inline constexpr std::uint16_t bad_alloc = 1;
inline constexpr std::uint16_t bad_cast = 2;
inline constexpr std::uint16_t bad_typeid = 3;
inline constexpr std::uint16_t bad_exception = 4;
inline constexpr std::uint16_t logic_error = 5;
inline constexpr std::uint16_t domain_error = 6;
inline constexpr std::uint16_t invalid_argument = 7;
inline constexpr std::uint16_t length_error = 8;
inline constexpr std::uint16_t out_of_range = 9;
inline constexpr std::uint16_t runtime_error = 10;
inline constexpr std::uint16_t overflow_error = 11;
inline constexpr std::uint16_t range_error = 12;
inline constexpr std::uint16_t underflow_error = 13;
inline constexpr std::uint16_t null_pointer = 14;
inline constexpr std::uint16_t ios_base_failure = 15;
inline constexpr std::uint16_t invalid_iterator_error = 16;
inline constexpr std::uint16_t rvalue_error = 17;
inline constexpr std::uint16_t incomparable_iterators = 18;
inline constexpr std::uint16_t invalid_unicode_symbol = 19;
inline constexpr std::uint16_t regex_error = 20;
inline constexpr std::uint16_t wrong_enum_type = 21;
inline constexpr std::uint16_t time_overflow_error = 22;
inline constexpr std::uint16_t time_conversion_error = 23;
inline constexpr std::uint16_t bad_weak_ptr = 24;
inline constexpr std::uint16_t invalid_guid_symbol = 25;
inline constexpr std::uint16_t bad_numa_alloc = 30;
inline constexpr std::uint16_t system_error = 31;
inline constexpr std::uint16_t assert_error = 100;           // Diagnose::AssertError
inline constexpr std::uint16_t crypto_exception = 200;       // Crypto::Exception
inline constexpr std::uint16_t crypto_root_key_store = 201;  // Crypto::RootKeyStoreException
inline constexpr std::uint16_t crypto_root_key_store_record_not_found = 202;
inline constexpr std::uint16_t crypto_root_key_store_invalid_format = 203;
inline constexpr std::uint16_t crypto_root_key_store_invalid_master_key = 204;
}  // namespace exception_index

// Builds an empty exception of one class from a stream that stands just
// behind the first tag word; returns `result`, which then owns the object.
using exception_factory = allocated_ptr<exception>& (*)(allocated_ptr<exception>& result,
                                                        istream& in, allocator& a);

// Stores `factory` for `index`. The same factory again does nothing; a
// different one for an occupied index ends the process with
// "Exception type is already registered: 0x<index>". Null does nothing.
void register_exception_type(std::uint16_t index, exception_factory factory) noexcept;

// The factory registered for `index`, or null.
exception_factory registered_exception_type(std::uint16_t index) noexcept;

namespace impl {

inline constexpr std::uint32_t type_tag_base = 0xFACE0000u;
inline constexpr std::uint32_t type_tag_second_word = 0xFACADE01u;

// The 8 bytes of the type tag of `index`, in the order written.
constexpr std::array<std::uint8_t, 8> type_tag_bytes(std::uint16_t index) noexcept {
  const std::uint32_t first = type_tag_base + index;
  return {static_cast<std::uint8_t>(first >> 24),
          static_cast<std::uint8_t>(first >> 16),
          static_cast<std::uint8_t>(first >> 8),
          static_cast<std::uint8_t>(first),
          static_cast<std::uint8_t>(type_tag_second_word >> 24),
          static_cast<std::uint8_t>(type_tag_second_word >> 16),
          static_cast<std::uint8_t>(type_tag_second_word >> 8),
          static_cast<std::uint8_t>(type_tag_second_word)};
}

// Writes the type tag of `index` through write_be32.
void write_type_tag(ostream& out, std::uint16_t index);

// Writes the four bytes of `value`, most significant first, with the
// stream's unformatted write. Defined with the stream classes.
void write_be32(ostream& out, std::uint32_t value);
// Reads four bytes with the stream's unformatted read, most significant
// first. When fewer than four arrive, the stream gets eofbit and failbit and
// the result is a value that is no tag word. Defined with the stream classes.
std::uint32_t read_be32(istream& in);

// Raises zqtc::runtime_error with ERR_ZQT_MEM_ERROR at `source_file`:`line`
// unless `word` is the second tag word.
void check_type_tag_word(std::uint32_t word, const char* source_file, std::int32_t line);

// The factory of class T, given the second tag word already read: checks it
// (raising as check_type_tag_word), empties `result`, builds an empty T in
// memory of `a` and hands it to `result`.
template <class T>
allocated_ptr<exception>& exception_from_tag(allocated_ptr<exception>& result, std::uint32_t word,
                                             allocator& a, const char* source_file,
                                             std::int32_t line) {
  check_type_tag_word(word, source_file, line);
  result.reset();
  T* object = new_object<T>(a, empty_exception);
  result = allocated_ptr<exception>(object, a);
  return result;
}

// The registered factory of class T, raising at `Source` when the tag is wrong.
template <class T, const char* Source>
allocated_ptr<exception>& exception_factory_for(allocated_ptr<exception>& result, istream& in,
                                                allocator& a) {
  return exception_from_tag<T>(result, read_be32(in), a, Source, __LINE__);
}

// The source files named by the template library's factories.
inline constexpr char stdexcept_source[] = "zqt/base/impl/stdexcept";
inline constexpr char zqt_except_source[] = "zqt/base/impl/zqt_except";
inline constexpr char new_source[] = "zqt/base/impl/new";
inline constexpr char system_error_source[] = "zqt/base/impl/system_error";
inline constexpr char guid_source[] = "zqt/base/impl/guid";

}  // namespace impl

// Registers the factory of class T (whose type_index names its slot), which
// reports a wrong tag at `Source`.
template <class T, const char* Source>
void register_exception_class() noexcept {
  register_exception_type(T::type_index, &impl::exception_factory_for<T, Source>);
}

}  // namespace zqtc
