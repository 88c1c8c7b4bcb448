// The release of compiled regular-expression programs.
#include "kelp/regexp/regex_nodes.h"

namespace zqtc::impl {

using namespace zqt::regex_nodes;

void regex_free_nodes(node* first, node* stop, allocator& allocator) noexcept {
  node* current = first;
  while (current != nullptr && current != stop) {
    node* const following = current->next;
    current->next = nullptr;
    regex_free_node_data(current, allocator);
    allocator::deallocate(allocator, current);
    current = following;
  }
}

void regex_free_node_data(node* node, allocator& allocator) noexcept {
  switch (node->kind) {
    case kind::string:
      static_cast<string_node*>(node)->release(node, allocator);
      break;
    case character_class:
      static_cast<class_node*>(node)->release(node, allocator);
      break;
    case lookahead:
    case negative_lookahead:
      regex_free_chain(&static_cast<lookahead_node*>(node)->sequence, allocator);
      break;
    case alternative:
      regex_free_branches(static_cast<alternative_node*>(node), allocator);
      break;
    default:
      break;
  }
}

void regex_free_chain(node** slot, allocator& allocator) noexcept {
  if (*slot == nullptr) return;
  regex_free_nodes(*slot, nullptr, allocator);
  *slot = nullptr;
}

void regex_free_branches(alternative_node* node, allocator& allocator) noexcept {
  alternative_node* branch = node->next_branch;
  node->next_branch = nullptr;
  while (branch != nullptr) {
    alternative_node* const following = branch->next_branch;
    branch->next_branch = nullptr;
    regex_free_nodes(branch, node->alternation_end, allocator);
    branch = following;
  }
}

}  // namespace zqtc::impl
