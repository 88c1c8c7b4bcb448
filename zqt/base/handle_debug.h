// The per-thread list of live handle debug anchors.
//
// A handle whose target derives from zqtc::handle_debug_anchor may be
// entered in the calling thread's list of live anchors, so that a debugger
// or a leak hunt can walk the targets a thread has marked. The anchor
// itself stays an empty base (every allocator and reference-counted object
// carries it); the link of the list is a zqtc::handle_debug_entry that the
// code entering the handle provides and keeps while it is entered.
//
// Rules this file keeps:
// * The list is per thread: its head is a thread-local variable, so it
//   takes no lock. An entry is entered, left and destroyed on one thread.
// * No handle operation looks at the list: handles that are never entered
//   cost nothing. impl::handle_debug_unlink is the one release that leaves
//   the list on the way.
// * The list compares target addresses only and never reads a target, so
//   an entry outliving its target does no harm to the list; newest first.
// * Nothing here allocates or raises.
#pragma once

#include <type_traits>

#include "zqt/base/handle.h"
#include "zqt/base/noncopyable.h"

namespace zqtc {

class handle_debug_entry;

namespace impl {
struct handle_debug_list;  // the list's operations, beside the thread-local head

// Links `entry` (not entered) for `target` at the head of the calling
// thread's list.
void handle_debug_link(handle_debug_entry& entry, const void* target) noexcept;
// Removes the newest entry for `target` from the calling thread's list;
// false when there is none.
bool handle_debug_remove(const void* target) noexcept;
// Removes `entry` itself from the calling thread's list, when it is there.
void handle_debug_remove(handle_debug_entry& entry) noexcept;
}  // namespace impl

class handle_debug_entry : public non_copyable, public non_copyconstructible {
 public:
  handle_debug_entry() noexcept = default;
  // Leaves the calling thread's list when still entered there.
  ~handle_debug_entry();

  // The entered handle's target, or null when the entry is not entered.
  const void* target() const noexcept { return target_; }
  // The next older entry of the same thread's list, or null.
  const handle_debug_entry* next() const noexcept { return next_; }

 private:
  friend struct impl::handle_debug_list;

  const void* target_ = nullptr;
  handle_debug_entry* next_ = nullptr;
};

// The newest entry of the calling thread's list, or null when it is empty.
const handle_debug_entry* handle_debug_live_anchors() noexcept;

// Enters the target of `h` in the calling thread's list through `entry`
// (which leaves whatever it held first). Nothing for an empty handle.
template <class T>
void handle_debug_enter(handle_debug_entry& entry, const handle<T>& h) noexcept {
  static_assert(std::is_base_of_v<handle_debug_anchor, T>,
                "only targets with a debug anchor are entered");
  impl::handle_debug_remove(entry);
  if (h) impl::handle_debug_link(entry, impl::complete_object(h.get()));
}

namespace impl {

// handle_deallocate for a handle that may have been entered: when its target
// has a debug anchor, the target leaves the calling thread's list (when it is
// there); then the handle is cleared and the block of `object` (whose object
// was never built, or has been destroyed) goes back to `a`.
template <class T>
void handle_debug_unlink(void* object, handle<T>& h, allocator& a) noexcept {
  if constexpr (std::is_base_of_v<handle_debug_anchor, T>) {
    if (object != nullptr) handle_debug_remove(object);
  }
  handle_deallocate(object, h, a);
}

}  // namespace impl
}  // namespace zqtc
