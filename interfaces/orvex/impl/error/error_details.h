// ORVEX::ErrorDetails, one entry of an error object (a server error, a
// runtime error of the client, or a caught exception), and ORVEX::ErrorList,
// the shared, reference-counted list of entries that an error object holds.
//
// Rules this file keeps:
// * An entry's message is UTF-8 in a zqtc::string on the allocator it was
//   built on; its SQL state is five characters or empty.
// * A list is never changed once another holder may see it: an error object
//   builds every new list completely before it installs it, so that readers
//   holding a reference keep reading what they took.
// * Lists count their references atomically; the last release destroys the
//   list into its allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/allocator.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace ORVEX {

// What an entry that could not be stored reads as.
inline constexpr std::int32_t MEMORY_ERROR_CODE = -10760;
inline constexpr std::int32_t MEMORY_ERROR_LEVEL = 2;
inline constexpr std::int32_t MEMORY_ERROR_POSITION = 1;
inline constexpr const char* MEMORY_ERROR_SQL_STATE = "HY001";
inline constexpr const char* MEMORY_ERROR_TEXT = "Memory allocation failed.";
inline constexpr std::size_t MEMORY_ERROR_TEXT_LENGTH = 25;

// Entry levels.
inline constexpr std::int32_t ERROR_LEVEL_WARNING = 0;
inline constexpr std::int32_t ERROR_LEVEL_ERROR = 1;
inline constexpr std::int32_t ERROR_LEVEL_CONNECTION_RELEASING = 2;

struct ErrorDetails {
  // An entry with the `length` bytes of UTF-8 `text` on `a`. `state`
  // (null allowed) is read up to its first NUL, at most five characters;
  // an empty one leaves the state empty. Raises zqtc::bad_alloc when the
  // message cannot be stored.
  ErrorDetails(std::int32_t code, std::int32_t entryLevel, std::int32_t entryPosition,
               const char* state, const char* text, std::size_t length, zqtc::allocator& a);
  // A copy on `a`.
  ErrorDetails(const ErrorDetails& other, zqtc::allocator& a);
  ErrorDetails(const ErrorDetails& other) = default;
  ErrorDetails(ErrorDetails&& other) noexcept = default;
  ErrorDetails& operator=(const ErrorDetails&) = delete;
  ErrorDetails& operator=(ErrorDetails&&) = delete;

  // An entry of the runtime error table, not part of any error object (the
  // per-row errors of batch execution): code and SQL state of the row of
  // `index`, level 1, position 1, the row's message filled with `args`
  // (runtime_error_format.h), on `a`. Never raises: when the message cannot
  // be stored the entry is the memory-allocation error.
  template <class... Args>
  static ErrorDetails fromRuntimeError(zqtc::allocator& a, CheckedRuntimeErrorIndex<Args...> index,
                                       Args... args) noexcept {
    return fromRuntimeErrorValues(a, index.value(), RuntimeErrorFormat::passed(args)...);
  }

  // The memory-allocation error on `a`; never allocates.
  static ErrorDetails memoryError(zqtc::allocator& a) noexcept;

  std::int32_t errorCode;
  std::int32_t level;     // ERROR_LEVEL_...
  std::int32_t position;  // the server's error position; 1 for client errors
  char sqlState[6];       // five characters and a NUL, or empty
  zqtc::string message;   // UTF-8

 private:
  static ErrorDetails fromRuntimeErrorValues(zqtc::allocator& a, std::int32_t index, ...) noexcept;
};

class ErrorList final : public zqtc::allocated_refcounted {
 public:
  // An empty list on `a`, holding one reference (build it with
  // zqtc::new_object<ErrorList>(a, a)).
  explicit ErrorList(zqtc::allocator& a) noexcept : allocated_refcounted(a), entries_(a) {}

  std::size_t size() const noexcept { return entries_.size(); }
  const ErrorDetails& operator[](std::size_t i) const noexcept { return entries_[i]; }
  const ErrorDetails* begin() const noexcept { return entries_.begin(); }
  const ErrorDetails* end() const noexcept { return entries_.end(); }

  // For the error object while it builds a list no one else sees yet.
  zqtc::vector<ErrorDetails>& entries() noexcept { return entries_; }

 private:
  zqtc::vector<ErrorDetails> entries_;
};

// A shared reference on a list.
using ErrorListHandle = zqtc::smartptr_handle<ErrorList>;

}  // namespace ORVEX
