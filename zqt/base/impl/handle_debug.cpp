// The per-thread list of live handle debug anchors (zqt/base/handle_debug.h).
#include "zqt/base/handle_debug.h"

namespace zqtc {
namespace impl {
namespace {

// The newest entry of the calling thread's list.
constinit thread_local handle_debug_entry* live_anchors = nullptr;

}  // namespace

struct handle_debug_list {
  static void link(handle_debug_entry& entry, const void* target) noexcept {
    entry.target_ = target;
    entry.next_ = live_anchors;
    live_anchors = &entry;
  }

  // Unlinks the newest entry that `matches`; false when none does.
  template <class Matches>
  static bool unlink_first(Matches matches) noexcept {
    for (handle_debug_entry** link = &live_anchors; *link != nullptr; link = &(*link)->next_) {
      handle_debug_entry* entry = *link;
      if (!matches(*entry)) continue;
      *link = entry->next_;
      entry->target_ = nullptr;
      entry->next_ = nullptr;
      return true;
    }
    return false;
  }
};

void handle_debug_link(handle_debug_entry& entry, const void* target) noexcept {
  handle_debug_list::link(entry, target);
}

bool handle_debug_remove(const void* target) noexcept {
  if (live_anchors == nullptr) return false;
  return handle_debug_list::unlink_first(
      [target](const handle_debug_entry& e) { return e.target() == target; });
}

void handle_debug_remove(handle_debug_entry& entry) noexcept {
  if (entry.target() == nullptr) return;
  handle_debug_list::unlink_first([&entry](const handle_debug_entry& e) { return &e == &entry; });
}

}  // namespace impl

handle_debug_entry::~handle_debug_entry() { impl::handle_debug_remove(*this); }

const handle_debug_entry* handle_debug_live_anchors() noexcept { return impl::live_anchors; }

}  // namespace zqtc
