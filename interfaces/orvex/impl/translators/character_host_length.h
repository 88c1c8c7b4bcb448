// The byte length of a bound character value (the host-length rule) for
// the character translators, with the checks they share: an invalid
// indicator is runtime error 71; a null data address is accepted only for
// a value of length 0 found without searching (else runtime error 40).
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

// The unit width of the host encoding: 1 (ASCII, UTF-8, CESU-8), 2, 4.
struct CharacterHost {
  std::int32_t hostType;
  int unitSize;
  bool littleEndian;
};

inline CharacterHost characterHostOf(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UCS2_BE:
      return {hostType, 2, false};
    case ORVEX_HOSTTYPE_UCS2_LE:
      return {hostType, 2, true};
    case ORVEX_HOSTTYPE_UCS4_BE:
      return {hostType, 4, false};
    case ORVEX_HOSTTYPE_UCS4_LE:
      return {hostType, 4, true};
    default:
      return {hostType, 1, false};
  }
}

// The value's byte length into `length`; false with the error recorded.
bool characterHostLength(const Translator& translator, const TranslatorItem& item,
                         const CharacterHost& host, const void* data, const std::int64_t* indicator,
                         std::int64_t bufferLength, bool terminate, bool chopBlanks,
                         std::int64_t& length);

}  // namespace ORVEX::Conversion
