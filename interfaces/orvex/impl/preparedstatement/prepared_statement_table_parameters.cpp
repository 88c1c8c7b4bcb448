// Table parameters: nothing of their arguments' meaning, their data or their
// bytes is given, so setTableParameter records runtime error 4
// ("Feature (%s) not implemented yet in module: %s line: %d") naming itself
// and fails.
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"

namespace ORVEX {

namespace {

ORVEX_Retcode notBuilt(const ConnectionItem& item, Error& error, const char* feature) noexcept {
  error.setRuntimeError(item, RuntimeError::FEATURE_NOT_IMPLEMENTED, feature,
                        "prepared_statement_table_parameters.cpp", static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

}  // namespace

ORVEX_Retcode PreparedStatement::setTableParameter(std::uint32_t, std::uint32_t, bool,
                                                   std::uint32_t) noexcept {
  clearItemErrors();
  return notBuilt(*this, itemErrors(), "PreparedStatement::setTableParameter");
}

}  // namespace ORVEX
