// Installs the statement layer's factory behind every logical connection
// when the program starts. The library names the symbol below as undefined
// on the link line of every program that links it (CMakeLists.txt), so the
// linker always takes this file out of the archive, even though no code
// refers to it.
//
// The factory makes statements on the connection's allocator, and
// prepared statements through the maker their library installs
// (prepared_statement_maker.h); without one it makes none and reports
// runtime error 4 ("Feature (%s) not implemented yet in module: %s line:
// %d") on the connection, as the connection does without a factory.
#include <new>

#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/statement/prepared_statement_maker.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "zqt/base/exception.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_statement_factory_installed;
const int orvex_statement_factory_installed = 1;
}

namespace ORVEX {

namespace {

PreparedStatementMaker& installedMaker() noexcept {
  static PreparedStatementMaker maker;
  return maker;
}

}  // namespace

void installPreparedStatementMaker(const PreparedStatementMaker& maker) noexcept {
  installedMaker() = maker;
}

}  // namespace ORVEX

namespace ORVEX::Session {

namespace {

constexpr auto STATEMENT_BLOCK = ItemHome::ItemBlock::STATEMENT;

// A statement's block is the one its connection kept from the last
// statement that ended, when there is one.
class InstalledStatementFactory final : public StatementFactory {
 public:
  Statement* createStatement(const StatementRoles& connection) noexcept override {
    void* block = connection.home.takeItemBlock(STATEMENT_BLOCK, sizeof(Statement));
    if (block == nullptr) {
      connection.home.error().addMemoryAllocationFailed(1);
      return nullptr;
    }
    try {
      return new (block) Statement(connection);
    } catch (const zqtc::exception&) {
      connection.home.giveItemBlock(STATEMENT_BLOCK, block, sizeof(Statement));
      connection.home.error().addMemoryAllocationFailed(1);
      return nullptr;
    }
  }
  PreparedStatement* createPreparedStatement(const StatementRoles& connection) noexcept override {
    if (installedMaker().make != nullptr) return installedMaker().make(connection);
    connection.home.error().setRuntimeError(
        connection.home.errorItem(), RuntimeError::FEATURE_NOT_IMPLEMENTED, "prepared statement",
        "connection", static_cast<std::int32_t>(0));
    return nullptr;
  }
  void releaseStatement(ItemHome& home, Statement* statement) noexcept override {
    if (statement == nullptr) return;
    end(home, *statement);
    home.giveItemBlock(STATEMENT_BLOCK, statement, sizeof(Statement));
  }
  // Only the installed maker makes them, each in a block of its own.
  void releaseStatement(ItemHome& home, PreparedStatement* statement) noexcept override {
    if (statement == nullptr || installedMaker().asStatement == nullptr) return;
    Statement* base = installedMaker().asStatement(statement);
    end(home, *base);
    zqtc::allocator::deallocate(home.getAllocator(), base);
  }

 private:
  // The statement's counters go to the connection, then it ends.
  static void end(ItemHome& home, Statement& statement) noexcept {
    home.collectStatementCounters(statement.profileCounters());
    statement.~Statement();
  }
};

// Never destroyed: a connection that ends while the program exits may still
// give statements back through it.
const bool kStatementFactoryInstalled = [] {
  static InstalledStatementFactory* const factory = new InstalledStatementFactory();
  installStatementFactory(factory);
  return true;
}();

}  // namespace

}  // namespace ORVEX::Session
