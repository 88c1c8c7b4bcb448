// How ORVEX_Connection gets the handles of its statements: the statement
// handle classes live in a library above this one, which installs its
// maker when a program that links it starts (it names its installation as
// undefined on the link line). Without one installed, createStatement
// gives the statement back and reports a handle that cannot be allocated.
//
// Rules this file keeps:
// * A maker is installed once, before the first statement is created, and
//   lives until the program ends; tests may install another and put the
//   previous one back.
// * No operation raises.
#pragma once

class ORVEX_Connection;
class ORVEX_PreparedStatement;
class ORVEX_Statement;

namespace ORVEX {

class Connection;
class PreparedStatement;
class Statement;
struct StatementRecordLink;

struct StatementHandleMaker {
  // A handle over `statement` (made by `connection`, whose handle is
  // `owner`), live and with its record, not yet in any registry; null when
  // it cannot be allocated (nothing is left allocated then; the statement
  // stays the caller's).
  ORVEX_Statement* (*make)(ORVEX_Connection& owner, Connection& connection,
                           Statement& statement) noexcept = nullptr;
  // The same for a prepared statement.
  ORVEX_PreparedStatement* (*makePrepared)(ORVEX_Connection& owner, Connection& connection,
                                           PreparedStatement& statement) noexcept = nullptr;
  // The record of a live handle this maker made; null for a handle
  // without one.
  StatementRecordLink* (*record)(ORVEX_Statement& handle) noexcept = nullptr;
  // Destroys the handle whose record is `record` (unlinked already), with
  // its result sets and everything else it holds, and frees it; returns its
  // implementation statement (for a prepared one its base), which the
  // caller gives back to the connection.
  Statement* (*destroy)(StatementRecordLink& record) noexcept = nullptr;
};

void installStatementHandleMaker(const StatementHandleMaker& maker) noexcept;
const StatementHandleMaker& statementHandleMaker() noexcept;

}  // namespace ORVEX
