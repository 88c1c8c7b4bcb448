// OrderedMultimap: an ordered multimap kept as a map from each key to the
// list of its values. The parameter store, the parser's option map and the
// expansion of the command syntax are of this kind.
//
// Keys order under Compare (byte order for strings, a prefix first,
// case-sensitive). A new entry goes behind the entries of an equal key, so
// equal keys keep their insertion order; iteration visits the keys in order
// and, within one key, the values in insertion order. A key is present only
// while it has at least one value. An allocation failure raises
// zqtc::bad_alloc and leaves the map as it was.
#pragma once

#include <cstdint>

#include "zqt/base/key_order.h"
#include "zqt/base/map.h"
#include "zqt/base/vector.h"

template <class Key, class Value, class Compare = zqtc::less<Key>>
class OrderedMultimap {
 public:
  using Values = zqtc::vector<Value>;
  using Entries = zqtc::map<Key, Values, Compare>;

  // Adds (key, value) behind every entry of an equal key.
  void insert(const Key& theKey, const Value& theValue) {
    const typename Entries::insert_result aSlot = itsEntries.try_emplace(theKey);
    try {
      aSlot.first->second.push_back(theValue);
    } catch (...) {
      if (aSlot.second) itsEntries.erase(aSlot.first);
      throw;
    }
    ++itsSize;
  }
  // The values of a key in insertion order; null when the key is absent.
  const Values* find(const Key& theKey) const {
    const typename Entries::const_iterator anEntry = itsEntries.find(theKey);
    return anEntry == itsEntries.end() ? nullptr : &anEntry->second;
  }
  // Removes every entry of the key; returns how many there were.
  std::uint64_t erase(const Key& theKey) {
    const typename Entries::const_iterator anEntry = itsEntries.find(theKey);
    if (anEntry == itsEntries.end()) return 0;
    const std::uint64_t aCount = anEntry->second.size();
    itsEntries.erase(anEntry);
    itsSize -= aCount;
    return aCount;
  }

  bool empty() const noexcept { return itsSize == 0; }
  // The number of entries (values), not of keys.
  std::uint64_t size() const noexcept { return itsSize; }

  typename Entries::const_iterator begin() const noexcept { return itsEntries.begin(); }
  typename Entries::const_iterator end() const noexcept { return itsEntries.end(); }

 private:
  Entries itsEntries;
  std::uint64_t itsSize = 0;
};
