#include "interfaces/orvex/impl/resultset/retcode_from_error.h"

#include "interfaces/orvex/impl/error/error.h"

namespace ORVEX {

ORVEX_Retcode retcodeFromError(const Error& error) noexcept {
  if (error.getErrorLevel() == 0) return ORVEX_SUCCESS_WITH_INFO;
  const std::int32_t code = error.getErrorCode();
  if (code == 0) return ORVEX_OK;
  if (code == 314 || code == -10811) return ORVEX_OVERFLOW;
  return ORVEX_NOT_OK;
}

}  // namespace ORVEX
