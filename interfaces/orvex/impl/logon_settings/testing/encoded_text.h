// Test support: the bytes of an EncodedString as a std::string, for
// comparisons and failure messages.
#pragma once

#include <string>

#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX::testing {

// The bytes of `text`, "<null>" for a null string.
inline std::string encodedText(const EncodedString& text) {
  return text.isNull() ? std::string("<null>")
                       : std::string(text.buffer(), static_cast<std::size_t>(text.byteLength()));
}

}  // namespace ORVEX::testing
