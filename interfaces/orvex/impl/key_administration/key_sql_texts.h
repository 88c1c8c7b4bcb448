// Pieces of the SQL texts of key administration: names quoted as
// identifiers or string literals, key copies as Base64 text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/string.h"

namespace ORVEX::KeyAdministration {

// `quote`, the bytes of `text` with every `quote` doubled, `quote`: with
// '"' an SQL identifier, with '\'' an SQL string literal. The bytes are
// the CESU-8 text as it stands.
zqtc::string quoteWith(const EncodedString& text, char quote);
// Appends the CESU-8 bytes of `text` unchanged.
void appendText(zqtc::string& out, const EncodedString& text);

// Appends the Base64 text of the bytes (standard alphabet, '=' padding, no
// line breaks). Raises zqtc::invalid_argument "input is NULL" for no bytes
// and "size is 0" for none.
void base64Encode(const std::uint8_t* bytes, std::size_t length, zqtc::string& out);

}  // namespace ORVEX::KeyAdministration
