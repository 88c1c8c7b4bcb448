#include "crypto/shared/provider/vaultcore/impl/library_result.h"

#include "basisclient/diagnose/assert_error.h"
#include "vaultcore/vaultcore_api.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider::impl {

void raiseLibraryFailure(std::int32_t result, const char* message, const char* parameter,
                         std::source_location where) {
  const auto line = static_cast<std::int32_t>(where.line());
  if (result == vaultcore::VC_E_NOMEM) {
    zqtc::bad_alloc e(where.file_name(), line, message);
    e << zqtc::msgarg_int(parameter, result, true);
    zqtc::raise_exception(e);
  }
  zqtc::runtime_error e(where.file_name(), line, message);
  e << zqtc::msgarg_int(parameter, result, true);
  zqtc::raise_exception(e);
}

void raiseRuntime(const char* message, std::source_location where) {
  zqtc::runtime_error e(where.file_name(), static_cast<std::int32_t>(where.line()), message);
  zqtc::raise_exception(e);
}

void raiseAssertion(const char* message, const char* condition, std::source_location where) {
  Diagnose::AssertError e(where.file_name(), static_cast<std::int32_t>(where.line()), message,
                          condition);
  e.raise();
}

}  // namespace Crypto::Provider::impl
