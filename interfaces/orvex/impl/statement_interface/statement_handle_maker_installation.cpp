// Installs the statement handle maker behind every ORVEX_Connection when
// the program starts. The library names the symbol below as undefined on
// the link line of every program that links it (CMakeLists.txt), so the
// linker always takes this file out of the archive, even though no code
// refers to it.
#include "interfaces/orvex/impl/interface/statement_handle_maker.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_statement_handles_installed;
const int orvex_statement_handles_installed = 1;
}

namespace ORVEX {

namespace {

StatementRecordLink* recordLinkOf(ORVEX_Statement& handle) noexcept {
  StatementRecord* record = StatementHandleAccess::record(handle);
  return record != nullptr ? &record->links : nullptr;
}

// The record's links are its first member.
Statement* destroyHandleOfRecord(StatementRecordLink& link) noexcept {
  auto* record = reinterpret_cast<StatementRecord*>(&link);
  return StatementHandleAccess::destroyStatement(*record->owner);
}

const bool kStatementHandlesInstalled = [] {
  installStatementHandleMaker(
      {StatementHandleAccess::makeStatement, StatementHandleAccess::makePreparedStatement,
       recordLinkOf, destroyHandleOfRecord});
  return true;
}();

}  // namespace

}  // namespace ORVEX
