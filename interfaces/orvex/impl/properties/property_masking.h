// Which property values are secrets: the rule by which the property maps
// write ": ***" in place of a value whenever they are traced.
//
// A value is masked when
// * its key ends in the name of a secret row of the connect property table
//   (KEY, the key store and proxy passwords, the four TLS key and trust
//   store properties: connect_property_table.h) or in one of the secret
//   endings PASSWORD, TOKEN and COOKIE, letters compared in any case and
//   whatever encoding the key is stored in; or
// * the value itself holds a key or certificate text, recognised by
//   "-----BEGIN" anywhere in it (any case, any encoding), under whatever
//   key it was stored.
// A secret never reaches the trace in the clear, so when in doubt a value
// is masked. Everything here is constant; any thread may call.
#pragma once

#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX::PropertyMasking {

// Further key endings that name secrets: passwords of any property,
// tokens and session cookies.
extern const char* const SECRET_ENDINGS[3];
// What every PEM key, certificate and key store text contains.
inline constexpr char SECRET_TEXT_MARKER[] = "-----BEGIN";

// Whether the key names a secret (the secret rows and the secret endings).
bool isSecretName(const EncodedString& key) noexcept;

// Whether the value stored under `key` must be masked.
bool isMasked(const EncodedString& key, const EncodedString& value) noexcept;

}  // namespace ORVEX::PropertyMasking
