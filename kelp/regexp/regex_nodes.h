// The compiled form of a regular expression: a doubly linked list of node
// records, each allocated by itself from the expression's allocator, and
// the functions that give a list back.
//
// Layout rules (the compiler builds them, the matcher walks them, the
// release frees them):
// * Every node begins with its kind, its flags and the next and previous
//   pointers. The program starts with a begin node (kind 20) and ends with
//   an end node (kind 21).
// * A string or class node (6, 7) owns its data and carries the function
//   that frees it.
// * A lookahead node (10, 11) heads its own chain: a no-op node (1), the
//   assertion's nodes, a lookahead end (12) whose next is null.
// * An alternation: an alternative node N (16) whose next starts the first
//   branch, whose chain runs into the alternation end E (17), whose next
//   continues the enclosing chain; N's further branches are alternative
//   nodes linked through their next_branch, each heading its branch (its
//   next is the branch's first node), each branch running into E. Only N,
//   the first branch and E are links of the enclosing chain.
// * A repetition (18) stands before its body, its repetition end (19)
//   after it.
// * The begin node counts the expression objects that hold the program.
//
// Releasing walks each chain along its next links and recurses only into
// lookahead chains and further branches: the depth follows the nesting of
// the pattern, not its length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/allocator.h"

namespace zqt::regex_nodes {

enum kind : std::int32_t {
  no_op = 1,
  start_of_line = 2,
  end_of_line = 3,
  word_boundary = 4,
  any_character = 5,
  string = 6,
  character_class = 7,
  group_start = 8,
  group_end = 9,
  lookahead = 10,
  negative_lookahead = 11,
  lookahead_end = 12,
  capture_start = 13,
  capture_end = 14,
  back_reference = 15,
  alternative = 16,
  alternation_end = 17,
  repetition = 18,
  repetition_end = 19,
  begin = 20,
  end = 21,
};

enum flag : std::uint32_t {
  negate = 0x1,  // word boundary, character class: the opposite
  greedy = 0x2,  // repetition
  final = 0x4,   // string: no more bytes may be appended
};

struct node {
  std::int32_t kind;
  std::uint32_t flags;
  node* next;
  node* previous;
};

// Frees what a string or class node owns (not the node record).
using release_function = void (*)(node* self, zqtc::allocator& allocator) noexcept;

struct string_node : node {
  release_function release;
  char* bytes;
  std::size_t size;
  std::size_t capacity;
};

// One multi-byte collating element of a class ([.ab.]).
struct collating_element {
  char* bytes;
  std::size_t size;
};

struct class_node : node {
  release_function release;
  // 256 membership bits, allocated when the first member is added.
  std::uint8_t* bitmap;
  // Collating elements, longest first (equal lengths in the order written).
  collating_element* elements;
  std::size_t element_count;
};

struct lookahead_node : node {
  node* sequence;
};

struct group_end_node : node {
  node* start;
};

struct capture_start_node : node {
  std::int32_t group;
};

struct capture_end_node : node {
  capture_start_node* start;
};

struct back_reference_node : node {
  std::int32_t group;
};

struct alternative_node : node {
  node* alternation_end;
  alternative_node* next_branch;
};

enum class simple_loop : std::int32_t { undecided, yes, no };

struct repetition_node : node {
  std::int32_t minimum;
  std::int32_t maximum;  // -1: unbounded
  std::int32_t loop;
  simple_loop simple;
  node* repetition_end;
  // The capture groups inside the body: a loop whose body holds none
  // leaves the captures as they are.
  std::int32_t first_group;
  std::int32_t group_count;
};

struct repetition_end_node : node {
  repetition_node* repetition;
};

struct begin_node : node {
  std::int32_t loops;
  std::int32_t groups;  // capture groups plus one (group 0, the whole match)
  std::int32_t reference_count;
};

}  // namespace zqt::regex_nodes

namespace zqtc::impl {

// Releases the run from `first` up to, not including, `stop` (null: to the
// end of the chain): each node's data, then its record.
void regex_free_nodes(zqt::regex_nodes::node* first, zqt::regex_nodes::node* stop,
                      allocator& allocator) noexcept;
// Releases what one node owns, by kind; not the node record.
void regex_free_node_data(zqt::regex_nodes::node* node, allocator& allocator) noexcept;
// Releases the whole chain in `*slot` and clears the slot.
void regex_free_chain(zqt::regex_nodes::node** slot, allocator& allocator) noexcept;
// Releases the further branches of the alternation that `node` heads.
void regex_free_branches(zqt::regex_nodes::alternative_node* node, allocator& allocator) noexcept;

}  // namespace zqtc::impl
