#include "crypto/shared/tls/impl/openssl_error_text.h"

#include "crypto/shared/openssl/openssl_calls.h"

namespace Crypto::SSL::impl {

void appendOpenSslErrors(zqtc::string& text) {
  bool any = false;
  while (const unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (any) text.append(", ");
    text.append(line);
    any = true;
  }
  if (!any) text.append("unknown error");
}

}  // namespace Crypto::SSL::impl
