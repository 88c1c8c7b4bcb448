#include "interfaces/orvex/impl/partitioning/key_text_units.h"

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/text/host_length.h"

namespace ORVEX {

bool readKeyCharacters(const KeyBinding& binding, std::uint64_t row, std::uint64_t rowSize,
                       LiteralCodeUnit unit, bool stripSpaces, KeyCharacters& out) noexcept {
  const std::uint8_t* value = binding.valueAt(row, rowSize);
  std::int64_t indicator = 0;
  const std::int64_t* lengthIndicator =
      binding.readIndicator(row, rowSize, indicator) ? &indicator : nullptr;
  std::int64_t length = 0;
  if (value == nullptr) {
    // Nothing to search a terminator in: only an empty value reads.
    if (lengthIndicator != nullptr ? indicator != 0 : binding.terminate || binding.bufferLength != 0) {
      return false;
    }
  } else if (unit == LiteralCodeUnit::Byte) {
    if (!support::hostLengthASCII(value, lengthIndicator, binding.bufferLength, length,
                                  binding.terminate, stripSpaces)) {
      return false;
    }
  } else if (!support::hostLengthUCS2(value, lengthIndicator, binding.bufferLength, length,
                                      binding.terminate, stripSpaces,
                                      unit == LiteralCodeUnit::UCS2LE)) {
    return false;
  }
  if (length < 0) return false;
  out.text = value;
  out.units = static_cast<std::uint64_t>(length) / codeUnitSize(unit);
  return true;
}

LiteralCodeUnit codeUnitOfHostType(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UCS2_LE:
      return LiteralCodeUnit::UCS2LE;
    case ORVEX_HOSTTYPE_UCS2_BE:
      return LiteralCodeUnit::UCS2BE;
    default:
      return LiteralCodeUnit::Byte;
  }
}

}  // namespace ORVEX
