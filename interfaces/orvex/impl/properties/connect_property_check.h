// Whether a connect property, given by name and value text before a
// connect, is one the connect property table (connect_property_table.h)
// knows and whether its value is one the row's kind reads as written, for
// programs that refuse a misspelt name or an unreadable value rather than
// connect with the property ignored or read as 0.
//
// Rules this file keeps:
// * A name is known when it is a row's name or alias in any letter case,
//   or a session variable ("SESSIONVARIABLE:" in any case and a name).
// * Unsigned: blanks, an optional "+", digits (AnyBase also "0x" and hex
//   digits), blanks, at most 4294967295. Signed: the same with "-" allowed
//   and the 64-bit range. Boolean: "1", "TRUE", "YES", "0", "OFF", "NO",
//   "FALSE" in any case. Scope: "statement", "statement_only",
//   "connection", "all" or an off word, in any case. Port: 1 to 65535 in
//   decimal. Text: any value.
// Everything here is constant; any thread may call.
#pragma once

namespace ORVEX::ConnectPropertyCheck {

enum class Verdict {
  Accepted,
  UnknownName,
  UnreadableValue,
};

// The verdict on `name` (null: unknown) with `value` (null: empty).
Verdict check(const char* name, const char* value) noexcept;

// The kind of value the property of `name` takes, for a message ("a
// number", "a port (1 to 65535)", "1, TRUE, YES, 0, OFF, NO or FALSE", ...);
// null for an unknown name.
const char* expectedValueOf(const char* name) noexcept;

}  // namespace ORVEX::ConnectPropertyCheck
