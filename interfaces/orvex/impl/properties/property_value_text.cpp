// Property values read character by character in their own encoding.
#include "interfaces/orvex/impl/properties/property_value_text.h"

#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/properties/property_value.h"

namespace ORVEX::PropertyValueText {

bool equalsIgnoreCase(const EncodedString& value, const char* word) noexcept {
  return withCharacters(value, [word](auto it) { return matchWord(it, word) && it.atEnd(); });
}

bool isTrue(const EncodedString& value) noexcept {
  return PropertyReaders::booleanOf(PropertyValue::of(&value), false);
}

bool isOff(const EncodedString& value) noexcept {
  return PropertyReaders::isSwitchedOff(PropertyValue::of(&value));
}

bool isPrintableAscii(const EncodedString& value) noexcept {
  return withCharacters(value, [](auto it) {
    for (; !it.atEnd(); it.advance()) {
      if (it.current() < 0x20 || it.current() > 0x7E) return false;
    }
    return true;
  });
}

bool containsIgnoreCase(const EncodedString& value, const char* marker) noexcept {
  return withCharacters(value, [marker](auto it) {
    for (; !it.atEnd(); it.advance()) {
      auto from = it;
      if (matchWord(from, marker)) return true;
    }
    return false;
  });
}

}  // namespace ORVEX::PropertyValueText
