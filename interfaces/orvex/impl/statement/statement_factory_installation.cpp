// Installs the statement layer's factory behind every logical connection
// when the program starts. The library names the symbol below as undefined
// on the link line of every program that links it (CMakeLists.txt), so the
// linker always takes this file out of the archive, even though no code
// refers to it.
//
// The statement classes are not built yet: the factory makes none and
// reports runtime error 4 ("Feature (%s) not implemented yet in module: %s
// line: %d") on the connection, as the connection does without a factory.
#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/error/error.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_statement_factory_installed;
const int orvex_statement_factory_installed = 1;
}

namespace ORVEX::Session {

namespace {

class UnbuiltStatementFactory final : public StatementFactory {
 public:
  Statement* createStatement(StatementConnection& connection) noexcept override {
    notBuilt(connection, "statement");
    return nullptr;
  }
  PreparedStatement* createPreparedStatement(StatementConnection& connection) noexcept override {
    notBuilt(connection, "prepared statement");
    return nullptr;
  }
  // None was made, so none comes back.
  void releaseStatement(StatementConnection&, Statement*) noexcept override {}
  void releaseStatement(StatementConnection&, PreparedStatement*) noexcept override {}

 private:
  static void notBuilt(StatementConnection& connection, const char* feature) noexcept {
    connection.error().setRuntimeError(connection.errorItem(),
                                       RuntimeError::FEATURE_NOT_IMPLEMENTED, feature, "connection",
                                       static_cast<std::int32_t>(0));
  }
};

// Never destroyed: a connection that ends while the program exits may still
// give statements back through it.
const bool kStatementFactoryInstalled = [] {
  static UnbuiltStatementFactory* const factory = new UnbuiltStatementFactory();
  installStatementFactory(factory);
  return true;
}();

}  // namespace

}  // namespace ORVEX::Session
