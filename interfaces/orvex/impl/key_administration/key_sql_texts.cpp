#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"

#include "crypto/shared/primitive/base64.h"

namespace ORVEX::KeyAdministration {

zqtc::string quoteWith(const EncodedString& text, char quote) {
  zqtc::string out(text.allocator());
  out.reserve(static_cast<std::size_t>(text.byteLength()) + 2);
  out += quote;
  const char* bytes = text.buffer();
  for (std::int64_t i = 0; bytes != nullptr && i < text.byteLength(); ++i) {
    if (bytes[i] == quote) out += quote;
    out += bytes[i];
  }
  out += quote;
  return out;
}

void appendText(zqtc::string& out, const EncodedString& text) {
  if (text.buffer() != nullptr) out.append(text.buffer(), static_cast<std::size_t>(text.byteLength()));
}

void base64Encode(const std::uint8_t* bytes, std::size_t length, zqtc::string& out) {
  zqtc::string text(out.get_allocator());
  Crypto::Primitive::Base64::encode(bytes, length, text);
  out += text;
}

}  // namespace ORVEX::KeyAdministration
