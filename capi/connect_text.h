// The connect text of the flat interface: pairs of a key, "=" and a value,
// separated by ";". A blank is the space character only.
//
// One pair, read from a position P:
//   * no "=" in the rest of the text, or nothing after "=" but blanks: the
//     text ends here;
//   * the key runs from P to the first "=", without blanks around it;
//   * a value that begins with a double (single) quote runs to the next
//     double (single) quote, which must be there and be followed by blanks
//     and ";" or the end of the text; the quotes are not part of it;
//   * else a value without ";" after it is the rest of the text; one with
//     "{" before its first ";" runs up to and including the first "}" after
//     that "{", which must be there and be followed by blanks and ";" or the
//     end; any other runs up to the first ";";
//   * the value loses blanks around it, then a "{" and "}" enclosing it.
// A pair consumes the text up to and including its ";". Text that cannot
// be read as a pair ends the connect text without an error.
//
// The keys and words of the interface are compared without regard to the
// case of ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace capi {

enum class OptionKey { User, Password, Server, Encoding, Truncation, Property };

// The key's meaning: one of the interface's keys, or a connect property.
OptionKey classifyOptionKey(std::string_view key) noexcept;

// The pair that starts at `position` of `text`: true with `key` and
// `value` (views into `text`) and `position` after what the pair
// consumed; false where the connect text ends.
bool nextConnectOption(std::string_view text, std::size_t& position, std::string_view& key,
                       std::string_view& value) noexcept;

// The encoding option of an encoding word (1 ASCII, 2 UTF8, 3 UCS2); 0
// for any other word.
std::int32_t encodingOptionOfWord(std::string_view word) noexcept;
// Whether a truncation value is one of the true words (1, TRUE, YES).
bool isTrueWord(std::string_view word) noexcept;

}  // namespace capi
