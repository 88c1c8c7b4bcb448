// The secret names and the secret-text rule.
#include "interfaces/orvex/impl/properties/property_masking.h"

#include "interfaces/orvex/impl/properties/connect_property_table.h"
#include "interfaces/orvex/impl/properties/property_value_text.h"

namespace ORVEX::PropertyMasking {

const char* const SECRET_ENDINGS[3] = {"PASSWORD", "TOKEN", "COOKIE"};

bool isSecretName(const EncodedString& key) noexcept {
  for (const ConnectPropertyRow& row : ConnectPropertyTable::ROWS) {
    if (row.secret && key.endsWithIgnoreCase(row.name)) return true;
  }
  for (const char* ending : SECRET_ENDINGS) {
    if (key.endsWithIgnoreCase(ending)) return true;
  }
  return false;
}

bool isMasked(const EncodedString& key, const EncodedString& value) noexcept {
  return isSecretName(key) || PropertyValueText::containsIgnoreCase(value, SECRET_TEXT_MARKER);
}

}  // namespace ORVEX::PropertyMasking
