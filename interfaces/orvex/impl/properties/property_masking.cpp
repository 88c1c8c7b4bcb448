// The masked property names and the secret-text rule.
#include "interfaces/orvex/impl/properties/property_masking.h"

#include "interfaces/orvex/impl/properties/property_value_text.h"

namespace ORVEX::PropertyMasking {

const char* const MASKED_NAMES[7] = {
    "KEY",
    "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD",
    "PROXY_PASSWORD",
    "sslKeyStore",
    "sslInternalKeyStore",
    "sslTrustStore",
    "sslInternalTrustStore",
};

const char* const SECRET_ENDINGS[3] = {"PASSWORD", "TOKEN", "COOKIE"};

bool isSecretName(const EncodedString& key) noexcept {
  for (const char* name : MASKED_NAMES) {
    if (key.endsWithIgnoreCase(name)) return true;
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
