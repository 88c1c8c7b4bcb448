// How the statement factory makes prepared statements: their class lives
// in the library above this one, which installs its maker when a program
// that links it starts. Without one installed the factory makes no
// prepared statement and reports runtime error 4 on the connection.
//
// Rules this file keeps:
// * A maker is installed once, before the first connection is made, and
//   lives until the program ends.
// * No operation raises.
#pragma once

namespace ORVEX {

class PreparedStatement;
class Statement;

namespace Session {
struct StatementRoles;
}

struct PreparedStatementMaker {
  // A new prepared statement holding the roles `connection` of its
  // connection, on its home's allocator; null with the reason on
  // connection.home.error().
  PreparedStatement* (*make)(const Session::StatementRoles& connection) noexcept = nullptr;
  // The statement a prepared statement is (its base), for its release.
  Statement* (*asStatement)(PreparedStatement* statement) noexcept = nullptr;
};

void installPreparedStatementMaker(const PreparedStatementMaker& maker) noexcept;

}  // namespace ORVEX
