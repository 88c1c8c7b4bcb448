// The regular-expression engine of the repository tool: ECMAScript syntax
// over bytes, compiled into a node list (kelp/regexp/regex_nodes.h) that
// copies share, and a whole-text match by depth-first backtracking.
//
// The accepted syntax is that of ECMA-262 (third edition) with POSIX-style
// bracket members ([:name:], [=x=], [.x.]) in the classic locale: bytes of
// 0x80 and above are ordinary characters and belong to no class; \x and \u
// escapes cannot produce them. '.' matches any byte but line feed and
// carriage return; '^' and '$' also match next to a line feed. A pattern
// that does not compile raises zqtc::regex_error with the number of the
// rule it breaks (error_brack, error_badrepeat, ...) and keeps nothing.
//
// Matching follows ECMAScript: the first whole match in the order in
// which alternatives (left to right) and loops (greedy: most iterations
// first; lazy: fewest first) are tried; an iteration beyond the minimum
// that matches nothing ends the loop. A group that starts again (in the
// next iteration of a loop) takes no part until it ends, and neither does
// any group numbered after it; a group of a branch not taken in the last
// iteration keeps what an earlier iteration gave it. A match gives up with
// error_complexity after 2,000,000 steps and with error_stack when it
// would use more than 512 KiB of the machine stack, so that a runaway
// pattern is an error, not a hang or a crash.
//
// All memory (nodes, match state) comes from the allocator given. A
// compiled program is not changed by matching; programs, expressions and
// results are used by one thread at a time (reference counts are plain).
//
// The library kelp_regexp (kelp/regexp/) holds the regular-expression engine (syntax, compilation
// into a shared node list, release, whole-text matching with step and stack limits), RegExp, the
// object-name and check-message patterns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/regexp/regex_nodes.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace zqt {

// The compile and match error numbers of zqtc::regex_error.
namespace regex_constants {
enum error_type : std::int32_t {
  error_collate = 0,
  error_ctype = 1,
  error_escape = 2,
  error_backref = 3,
  error_brack = 4,
  error_paren = 5,
  error_brace = 6,
  error_badbrace = 7,
  error_range = 8,
  error_space = 9,
  error_badrepeat = 10,
  error_complexity = 11,
  error_stack = 12,
  error_parse = 13,
  error_syntax = 14,
};
}  // namespace regex_constants

// The limits of one match.
inline constexpr std::uint64_t regex_step_limit = 2000000;
inline constexpr std::size_t regex_stack_limit = 0x80000;

class regex {
 public:
  // An expression without a program: it matches nothing.
  explicit regex(zqtc::allocator& allocator) noexcept : allocator_(&allocator) {}
  // Compiles the `length` bytes at `pattern` (ECMAScript grammar).
  regex(const char* pattern, std::size_t length, zqtc::allocator& allocator);
  // Shares the other's program.
  regex(const regex& other) noexcept;
  regex& operator=(const regex& other) noexcept;
  // Gives up this object's reference; the last one frees the program.
  ~regex();

  // Compiles a new program; on success the previous one is given up, on
  // failure (zqtc::regex_error) this object keeps what it had.
  void assign(const char* pattern, std::size_t length);

  // The program's head, null when nothing is compiled.
  const regex_nodes::begin_node* program() const noexcept { return program_; }
  zqtc::allocator& get_allocator() const noexcept { return *allocator_; }

 private:
  // Takes a reference on `program` first, then gives up the old one.
  void adopt(regex_nodes::begin_node* program) noexcept;
  void drop() noexcept;

  zqtc::allocator* allocator_;
  regex_nodes::begin_node* program_ = nullptr;
};

// One capture group of a match: [first, second) when matched; a group
// that took no part has first == second == the end of the target.
struct sub_match {
  const char* first = nullptr;
  const char* second = nullptr;
  bool matched = false;

  std::size_t length() const noexcept { return static_cast<std::size_t>(second - first); }
  zqtc::string str() const { return matched ? zqtc::string(first, length()) : zqtc::string(); }
};

// The groups of a match, group 0 (the whole match) first.
class smatch {
 public:
  explicit smatch(zqtc::allocator& allocator) noexcept : groups_(allocator) {}

  std::size_t size() const noexcept { return groups_.size(); }
  const sub_match& operator[](std::size_t group) const noexcept { return groups_[group]; }
  const sub_match& prefix() const noexcept { return prefix_; }
  const sub_match& suffix() const noexcept { return suffix_; }

 private:
  friend class matcher_access;
  zqtc::vector<sub_match> groups_;
  sub_match prefix_;
  sub_match suffix_;
};

// True when the whole of [first, last) matches `expression`; `results`
// then holds its groups. Match state comes from `allocator`. Raises
// zqtc::regex_error with error_complexity or error_stack (see above).
bool regex_match(const char* first, const char* last, smatch& results, const regex& expression,
                 zqtc::allocator& allocator);

}  // namespace zqt
