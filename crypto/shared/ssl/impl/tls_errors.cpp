#include "crypto/shared/ssl/tls_errors.h"

#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace Crypto::SSL {

void raiseTlsError(const char* file, std::int32_t line, const zqtc::error_definition& definition,
                   const char* text) {
  zqtc::exception e(file, line, definition);
  e << zqtc::msgarg_text("ErrorText", text != nullptr ? text : "");
  zqtc::raise_exception(e);
}

}  // namespace Crypto::SSL
