// zqtc::set<Key, Compare>: an ordered set of unique keys on an allocator,
// kept in a red-black tree (zqt/base/ordered_tree.h).
//
// Keys order under Compare, by default zqtc::less (byte order for string
// keys, a key that is a prefix of a longer one first) and are built on the
// set's allocator. Inserting a key that is present leaves the set unchanged.
// Elements cannot be changed through iterators. A node that cannot be
// allocated raises zqtc::bad_alloc and leaves the set unchanged.
#pragma once

#include "zqt/base/key_order.h"
#include "zqt/base/ordered_tree.h"

namespace zqtc {

template <class Key, class Compare = less<Key>>
class set : public impl::ordered_tree<Key, Key, impl::key_is_value, Compare, false> {
  using base = impl::ordered_tree<Key, Key, impl::key_is_value, Compare, false>;

 public:
  using base::base;
};

}  // namespace zqtc
