#include "interfaces/orvex/impl/protocol/session_variable_part.h"

#include "interfaces/orvex/impl/protocol/value_length_indicator.h"

namespace Communication::Protocol {

namespace {

// One field at `position`: false when it is malformed (position unchanged).
// A NULL field reads as no bytes with `isNull` set.
bool readField(const Part& part, std::uint32_t& position, const std::uint8_t*& bytes,
               std::uint32_t& length, bool& isNull) noexcept {
  std::int32_t n = 0;
  bytes = part.getLengthIndicatedData(position, n);
  isNull = bytes == nullptr && n == NULL_VALUE_LENGTH;
  if (bytes == nullptr && !isNull) return false;
  length = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  if (length == 0) bytes = nullptr;
  return true;
}

}  // namespace

bool SessionVariableReader::next(SessionVariableEntry& out) noexcept {
  if (stopped_ || read_ >= part_.getArgumentCount()) return false;
  std::uint32_t position = position_;
  bool nameNull = false;
  bool valueNull = false;
  SessionVariableEntry entry;
  if (!readField(part_, position, entry.name, entry.nameLength, nameNull) ||
      !readField(part_, position, entry.value, entry.valueLength, valueNull)) {
    stopped_ = true;
    return false;
  }
  entry.isSet = !valueNull;
  position_ = position;
  ++read_;
  out = entry;
  return true;
}

}  // namespace Communication::Protocol
