// zqtc::map<Key, T, Compare>: an ordered map of unique keys on an allocator,
// kept in a red-black tree (zqt/base/ordered_tree.h).
//
// The elements are zqtc::pair<const Key, T>, built on the map's allocator.
// Keys order under Compare, by default zqtc::less (byte order for string
// keys, a key that is a prefix of a longer one first). Inserting a key that
// is present keeps the present value and reports that nothing was inserted.
// A node that cannot be allocated raises zqtc::bad_alloc and leaves the map
// unchanged.
#pragma once

#include <utility>

#include "zqt/base/key_order.h"
#include "zqt/base/ordered_tree.h"
#include "zqt/base/pair.h"

namespace zqtc {

template <class Key, class T, class Compare = less<Key>>
class map : public impl::ordered_tree<Key, pair<const Key, T>, impl::key_is_first, Compare, true> {
  using base = impl::ordered_tree<Key, pair<const Key, T>, impl::key_is_first, Compare, true>;

 public:
  using mapped_type = T;
  using typename base::insert_result;
  using typename base::iterator;

  using base::base;

  // Inserts an element of `key` with a value built from `args` unless the
  // key is present; nothing is built then.
  template <class... Args>
  insert_result try_emplace(const Key& key, Args&&... args) {
    return this->emplace_key(key, std::forward<Args>(args)...);
  }
  template <class... Args>
  insert_result try_emplace(Key&& key, Args&&... args) {
    return this->emplace_key(std::move(key), std::forward<Args>(args)...);
  }

  // The value of `key`, inserted value-initialised when the key is absent.
  T& operator[](const Key& key) { return try_emplace(key).first->second; }
  T& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }
};

}  // namespace zqtc
