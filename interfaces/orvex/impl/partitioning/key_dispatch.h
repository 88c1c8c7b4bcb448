// The partition-key dispatch: the one entry that turns a key parameter's
// value of one row into its hash or canonical text, whatever host type the
// application bound it with.
//
// The indicator comes first: DATA AT EXEC (-2, or -100 and below) is not
// computable; NULL (-1) is the hash of no bytes in either mode (the text is
// not touched). Every other value goes to the normaliser that the table
// gives for the dispatch key (chop-blanks << 16 | host type << 8 | key
// type letter): 88 keys for each chop-blanks value, by host type (rows) and
// letter (columns); "-" has no normaliser, so the key is not computable.
//
// | host type      | @  | B       | C     | F    | I       | R   | S     | V     | s  |
// |----------------|----|---------|-------|------|---------|-----|-------|-------|----|
// | BINARY         | -  | -       | -     | -    | -       | Bin | Bin   | -     | -  |
// | ASCII, UTF8    | DL | DecLit  | Text  | -    | IntLit  | -   | Text* | Text* | DL |
// | UINT1 .. INT4  | -  | Scaled  | Int   | Int  | Int     | -   | Int   | Int   | -  |
// | UINT8, INT8    | -  | Scaled  | Int   | -    | Int     | -   | Int   | Int   | -  |
// | DOUBLE         | -  | Scaled  | Dbl   | -    | Dbl     | -   | Dbl   | Dbl   | -  |
// | DATE, TIMESTAMP| DS | -       | -     | -    | -       | -   | -     | -     | DS |
// | UCS2 BE, LE    | DL | DecLit  | Text  | -    | IntLit  | -   | Text* | Text* | DL |
// | DECIMAL        | -  | Packed  | -     | -    | Packed  | -   | -     | -     | -  |
// | CESU8          | -  | -       | -     | -    | IntLit  | -   | -     | -     | -  |
//
// (*) trailing spaces dropped only with chop-blanks; C always drops them.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/partitioning/key_binding.h"
#include "interfaces/orvex/impl/partitioning/key_normalisers.h"
#include "zqt/base/string.h"

namespace ORVEX {

// The family of the table's cell for `hostType` and `letter` (None: "-").
KeyFamily keyFamilyFor(std::int32_t hostType, std::uint8_t letter) noexcept;

// The dispatch key of the table.
constexpr std::int32_t keyDispatchKey(bool chopBlanks, std::int32_t hostType,
                                      std::uint8_t letter) noexcept {
  return (chopBlanks ? 1 << 16 : 0) + (hostType << 8) + letter;
}

// The hash (hash mode) or the canonical text in `key` (range mode) of row
// `row`'s value of `binding`; false when it is not computable.
bool normalizePartitionKey(std::uint32_t& hash, std::uint8_t letter, const KeyBinding& binding,
                           bool chopBlanks, std::uint64_t row, std::uint64_t rowSize,
                           const KeyColumn& column, std::int32_t granularity, zqtc::string& key,
                           bool hashMode);

}  // namespace ORVEX
