// Marker bases of the template library's classes.
//
// non_copyable forbids assignment, non_copyconstructible forbids copy
// construction; a class that must be neither copied nor assigned derives
// from both. handle_debug_anchor marks the targets of reference-counted
// handles that may be entered in a thread's list of live anchors
// (zqt/base/handle_debug.h). The three are empty and add nothing to an
// object's size.
#pragma once

namespace zqtc {

class non_copyable {
 public:
  non_copyable& operator=(const non_copyable&) = delete;

 protected:
  non_copyable() = default;
  ~non_copyable() = default;
};

class non_copyconstructible {
 public:
  non_copyconstructible(const non_copyconstructible&) = delete;

 protected:
  non_copyconstructible() = default;
  ~non_copyconstructible() = default;
};

class handle_debug_anchor {
 protected:
  handle_debug_anchor() = default;
  ~handle_debug_anchor() = default;
};

}  // namespace zqtc
