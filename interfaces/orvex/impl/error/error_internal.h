// The private parts of ORVEX::Error shared by its two source files
// (error.cpp: the list, runtime errors and the readers; error_trace.cpp:
// traced errors, exceptions and the trace): a consistent view of list and
// count, and what one index of that view reads as.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/error/error.h"

namespace ORVEX {

// The list and the count, taken together under the mutex. The reference
// keeps the list alive while it is read.
struct Error::Snapshot {
  ErrorListHandle list;
  std::uint64_t count = 0;

  std::size_t stored() const noexcept { return list ? list->size() : 0; }
  // Errors were counted without being stored.
  bool lost() const noexcept { return stored() < count; }
  // The code of the last error: -10760 when entries were lost, else that
  // of the last entry, 0 without any.
  std::int32_t lastCode() const noexcept {
    if (lost()) return MEMORY_ERROR_CODE;
    return stored() == 0 ? 0 : (*list)[stored() - 1].errorCode;
  }
};

// What one index of a snapshot reads as.
struct Error::Reading {
  enum class Kind { Stored, Lost, None };
  Kind kind = Kind::None;
  const ErrorDetails* entry = nullptr;  // for Stored

  static Reading at(const Snapshot& s, std::uint64_t index) noexcept {
    if (index >= s.count) return {};
    if (index >= s.stored()) return {Kind::Lost, nullptr};
    return {Kind::Stored, &(*s.list)[static_cast<std::size_t>(index)]};
  }

  std::int32_t code() const noexcept {
    return kind == Kind::Stored ? entry->errorCode : kind == Kind::Lost ? MEMORY_ERROR_CODE : 0;
  }
  std::int32_t level() const noexcept {
    return kind == Kind::Stored ? entry->level : kind == Kind::Lost ? MEMORY_ERROR_LEVEL : 3;
  }
  std::int32_t position() const noexcept {
    return kind == Kind::Stored ? entry->position : kind == Kind::Lost ? MEMORY_ERROR_POSITION : 0;
  }
  const char* sqlState() const noexcept {
    return kind == Kind::Stored ? entry->sqlState
           : kind == Kind::Lost ? MEMORY_ERROR_SQL_STATE
                                : "0000";
  }
  const char* text() const noexcept {
    return kind == Kind::Stored ? entry->message.data()
           : kind == Kind::Lost ? MEMORY_ERROR_TEXT
                                : "";
  }
  std::size_t textLength() const noexcept {
    return kind == Kind::Stored ? static_cast<std::size_t>(entry->message.size())
           : kind == Kind::Lost ? MEMORY_ERROR_TEXT_LENGTH
                                : 0;
  }
};

}  // namespace ORVEX
