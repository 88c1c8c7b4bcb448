// The lines of an SQL REPLY OPTIONS part (kind 73): each names a key
// operation of client-side encryption that the client carries out for the
// statement the reply answers, with the names, ids and columns it needs.
//
// A line is read option by option, by option id (the type byte is not
// consulted for the value): an int32 is the four bytes after the type
// byte, a text or byte value an int16 length and that many bytes; a value
// that does not lie wholly in the part reads as 0 or empty. Later values
// of an id replace earlier ones, except options 13 (a column entry of the
// texts of options 11, 12 and 13) and 15 (a primary key column), which
// append.
//
// clang-format off
// | id | value                                   | id | value                              |
// |----|-----------------------------------------|----|------------------------------------|
// | 1  | int32 statement type (19 when missing)  | 7  | PEM public key                     |
// | 2  | column encryption key name              | 10 | table name                         |
// | 3  | column encryption key id (16 bytes)     | 11-13 | a column entry                  |
// | 4  | algorithm name                          | 15 | a primary key column               |
// | 5  | client key pair name                    | 16 | schema name                        |
// | 6  | client key pair id (16 bytes)           | 17 | further key pair id bytes          |
// | 8, 9, 14 | ignored                           | other | traced and ignored              |
// clang-format on
//
// While the options are read, the connection's list of affected key ids
// changes: option 1 with type 12, 17 or 18 empties it; option 3 of a line
// of type 18 and option 6 of a line of type 12 or 17 append the id (an id
// shorter than 16 bytes is not collected). So the statement type must
// precede the ids.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/client_key_administration.h"

namespace ORVEX {

// The key operation of statement type `type` (the line's option 1): true
// with `action` (and `newVersion` for types 1 and 3) for an operation the
// connection carries out; false for 12 (nothing to carry out), 15 (key
// rotation, refused) and the types no operation belongs to.
bool keyAdministrationOf(std::int32_t type, Session::KeyAdministration& action,
                         bool& newVersion) noexcept;

}  // namespace ORVEX
