// The SESSION VARIABLE part (kind 71) of a reply: the session variables the
// request set, unset or changed on the server. One argument per variable,
// each two length-indicated fields (value_length_indicator.h):
//
//   field 1  the variable name (NULL reads as the empty name)
//   field 2  the new value; NULL when the variable was unset
//
// The reader walks the arguments in order and stops at the part's argument
// count, or at the first field that is malformed (an unknown indicator, or
// a field that runs past the part's readable data); the variables before it
// count. Nothing outside the part's readable data is read.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

// One variable of the part: its name and, when set, its value. The bytes
// lie inside the part's buffer.
struct SessionVariableEntry {
  const std::uint8_t* name = nullptr;  // null for the empty name
  std::uint32_t nameLength = 0;
  const std::uint8_t* value = nullptr;  // null when unset or empty
  std::uint32_t valueLength = 0;
  bool isSet = false;  // false: the value field was NULL
};

class SessionVariableReader {
 public:
  // Reads `part` (not valid: no variables).
  explicit SessionVariableReader(const Part& part) noexcept : part_(part) {}

  // The next variable into `out`: false past the argument count or at a
  // malformed field (and every call after).
  bool next(SessionVariableEntry& out) noexcept;

 private:
  Part part_;
  std::int32_t read_ = 0;
  std::uint32_t position_ = 0;
  bool stopped_ = false;
};

}  // namespace Communication::Protocol
