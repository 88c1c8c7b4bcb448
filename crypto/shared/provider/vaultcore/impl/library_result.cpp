#include "crypto/shared/provider/vaultcore/impl/library_result.h"

#include "basisclient/diagnose/assert_error.h"
#include "vaultcore/vaultcore_api.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider::impl {

void raiseLibraryFailure(std::int32_t result, const char* message, const char* parameter,
                         const char* file, std::int32_t line) {
  if (result == vaultcore::VC_E_NOMEM) {
    zqtc::bad_alloc e(file, line, message);
    e << zqtc::msgarg_int(parameter, result, true);
    zqtc::raise_exception(e);
  }
  zqtc::runtime_error e(file, line, message);
  e << zqtc::msgarg_int(parameter, result, true);
  zqtc::raise_exception(e);
}

void raiseRuntime(const char* message, const char* file, std::int32_t line) {
  zqtc::runtime_error e(file, line, message);
  zqtc::raise_exception(e);
}

void raiseAssertion(const char* message, const char* condition, const char* file,
                    std::int32_t line) {
  Diagnose::AssertError e(file, line, message, condition);
  e.raise();
}

}  // namespace Crypto::Provider::impl
