// ORVEX::Session::StatementFactory: how a logical connection makes and
// destroys its statements and prepared statements. The statement classes
// live in a library above the connection; that library installs its
// factory when a program that links it starts (it names its installation
// as undefined on the link line, as the session environment does), and
// Connection::createStatement, createPreparedStatement and releaseStatement
// go through the installed one. Without one installed (a program that links
// the connection alone) the connection makes no statement and reports
// runtime error 4.
//
// Rules this file keeps:
// * A factory is installed once, before the first connection is made, and
//   lives until the program ends; tests install a double for their time
//   (testing/recording_statement_factory.h) and put the previous one back.
// * A statement is given back to the factory that made it, on the
//   connection it was made for, and only once.
// * No operation raises: a factory that cannot make a statement returns
//   null with the reason on the connection's own error list.
#pragma once

namespace ORVEX {
class PreparedStatement;
class Statement;
}  // namespace ORVEX

namespace ORVEX::Session {

class ItemHome;
struct StatementRoles;

class StatementFactory {
 public:
  virtual ~StatementFactory() = default;

  // A new statement (direct execution) or prepared statement holding the
  // roles `connection` of its connection (statement_roles.h), on the
  // connection's allocator; null with the reason on
  // connection.home.error().
  virtual Statement* createStatement(const StatementRoles& connection) noexcept = 0;
  virtual PreparedStatement* createPreparedStatement(const StatementRoles& connection) noexcept = 0;
  // Adds the statement's profile counters into those of the connection
  // whose item home is `home` (ItemHome::collectStatementCounters),
  // destroys it and frees it through the connection's allocator.
  virtual void releaseStatement(ItemHome& home, Statement* statement) noexcept = 0;
  virtual void releaseStatement(ItemHome& home, PreparedStatement* statement) noexcept = 0;

 protected:
  StatementFactory() = default;
  StatementFactory(const StatementFactory&) = default;
  StatementFactory& operator=(const StatementFactory&) = default;
};

// Makes `factory` (not owned; null: none) the installed factory and returns
// the one installed before.
StatementFactory* installStatementFactory(StatementFactory* factory) noexcept;
// The installed factory; null while none is.
StatementFactory* installedStatementFactory() noexcept;

}  // namespace ORVEX::Session
