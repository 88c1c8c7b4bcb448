// Installs the maker of prepared statements behind the statement factory
// when the program starts (prepared_statement_maker.h). The library names
// the symbol below as undefined on the link line of every program that
// links it (CMakeLists.txt), so the linker always takes this file out of
// the archive, even though no code refers to it.
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/statement/prepared_statement_maker.h"
#include "zqt/base/exception.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_prepared_statement_maker_installed;
const int orvex_prepared_statement_maker_installed = 1;
}

namespace ORVEX {

namespace {

PreparedStatement* makePreparedStatement(const Session::StatementRoles& connection) noexcept {
  zqtc::allocator& allocator = connection.home.getAllocator();
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(PreparedStatement));
  if (block == nullptr) {
    connection.home.error().addMemoryAllocationFailed(1);
    return nullptr;
  }
  try {
    return new (block) PreparedStatement(connection);
  } catch (const zqtc::exception&) {
    zqtc::allocator::deallocate(allocator, block);
    connection.home.error().addMemoryAllocationFailed(1);
    return nullptr;
  }
}

Statement* asStatement(PreparedStatement* statement) noexcept { return statement; }

const bool kPreparedStatementMakerInstalled = [] {
  installPreparedStatementMaker({makePreparedStatement, asStatement});
  return true;
}();

}  // namespace

}  // namespace ORVEX
