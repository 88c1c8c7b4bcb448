// SortedNames: a set of unique names kept as one sorted vector, in byte order
// (as zqtc::set<zqtc::string> orders them: a name that is a prefix of a
// longer one first). It offers the part of the set interface the status
// computation and its callers use: ordered iteration, find, count,
// lower_bound, insertion of one name or of a range, size, empty, equality.
// Names are mostly added in order: a name after the last one goes in at the
// end without a search (push_back requires it), a range that continues the
// names is appended, one that does not is merged in one pass. Inserting a
// name that is present leaves the set unchanged. Any insertion may move
// names, so it invalidates iterators. Elements cannot be changed through
// iterators.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

// Asks the processor for the text of theName ahead of its use. A loop over
// many names reads each name's text from its own block of memory; asked
// for some names ahead (kPrefetchDistance), the blocks arrive while the
// names before them are worked on instead of one after another.
inline void prefetchText(const zqtc::string& theName) noexcept {
  __builtin_prefetch(theName.data());
}
inline constexpr std::ptrdiff_t kPrefetchDistance = 8;

// prefetchText of the name kPrefetchDistance after theName's position, when
// there is one before theEnd.
template <class Iterator>
void prefetchAhead(Iterator thePosition, Iterator theEnd) noexcept {
  if (theEnd - thePosition > kPrefetchDistance) prefetchText(*(thePosition + kPrefetchDistance));
}

// Appends theName to theNames, sharing its text: a heap string shares its
// block, as any copy does, and a view stays a view of the same memory (a
// container would copy it), so that the owner of that memory must outlive
// the names (the status file, for the names of its records).
inline void appendSharing(zqtc::vector<zqtc::string>& theNames, const zqtc::string& theName) {
  if (theName.capacity() != zqtc::string::npos) {
    theNames.push_back(theName);
    return;
  }
  zqtc::string& aSlot = theNames.emplace_back();
  zqtc::string aView = zqtc::string::view(theName.data(), theName.size());
  // Strings of two allocators swap by copies.
  if (&aSlot.get_allocator() == &aView.get_allocator()) {
    aSlot.swap(aView);
  } else {
    aSlot = theName;
  }
}

class SortedNames {
  using Storage = zqtc::vector<zqtc::string>;

 public:
  using value_type = zqtc::string;
  using key_type = zqtc::string;
  using size_type = Storage::size_type;
  using const_iterator = Storage::const_iterator;
  using iterator = const_iterator;

  SortedNames() = default;
  SortedNames(std::initializer_list<zqtc::string> theNames) {
    insert(theNames.begin(), theNames.end());
  }
  template <class Iterator>
  SortedNames(Iterator theFirst, Iterator theLast) {
    insert(theFirst, theLast);
  }
  // Takes theNames over; they may come in any order and repeat.
  explicit SortedNames(Storage&& theNames) : itsNames(std::move(theNames)) { sortUnique(); }

  const_iterator begin() const noexcept { return itsNames.begin(); }
  const_iterator end() const noexcept { return itsNames.end(); }
  size_type size() const noexcept { return itsNames.size(); }
  bool empty() const noexcept { return itsNames.empty(); }
  const zqtc::string& back() const { return itsNames.back(); }
  void clear() noexcept { itsNames.clear(); }
  void reserve(size_type theCount) { itsNames.reserve(theCount); }
  void swap(SortedNames& theOther) noexcept { itsNames.swap(theOther.itsNames); }

  const_iterator lower_bound(const zqtc::string& theName) const {
    return std::lower_bound(itsNames.begin(), itsNames.end(), theName);
  }
  const_iterator find(const zqtc::string& theName) const {
    const const_iterator it = lower_bound(theName);
    return it != end() && *it == theName ? it : end();
  }
  size_type count(const zqtc::string& theName) const { return find(theName) == end() ? 0 : 1; }
  bool contains(const zqtc::string& theName) const { return find(theName) != end(); }

  // Adds theName, which follows every name held.
  void push_back(const zqtc::string& theName) { itsNames.push_back(theName); }
  void push_back(zqtc::string&& theName) { itsNames.push_back(std::move(theName)); }
  // push_back sharing theName's text (appendSharing).
  void push_back_sharing(const zqtc::string& theName) { appendSharing(itsNames, theName); }

  std::pair<const_iterator, bool> insert(const zqtc::string& theName) {
    if (empty() || itsNames.back() < theName) {
      itsNames.push_back(theName);
      return {end() - 1, true};
    }
    if (itsNames.back() == theName) return {end() - 1, false};
    const const_iterator it = lower_bound(theName);
    if (*it == theName) return {it, false};
    ownViews();
    return {itsNames.insert(it, theName), true};
  }
  // As insert(theName); the position is only a hint, as for a set.
  const_iterator insert(const_iterator, const zqtc::string& theName) {
    return insert(theName).first;
  }
  // Adds the names of [theFirst, theLast), in any order.
  template <class Iterator>
  void insert(Iterator theFirst, Iterator theLast) {
    const size_type aHeld = size();
    for (; theFirst != theLast; ++theFirst) itsNames.push_back(*theFirst);
    mergeFrom(aHeld);
  }
  // insert sharing the names' texts (appendSharing).
  template <class Iterator>
  void insertSharing(Iterator theFirst, Iterator theLast) {
    const size_type aHeld = size();
    for (; theFirst != theLast; ++theFirst) appendSharing(itsNames, *theFirst);
    mergeFrom(aHeld);
  }

  // Lets theAppend add names after the held ones, sharing texts as
  // appendSharing does (a producer that appends in byte order, as the
  // directory walk does, costs no copy from a vector of its own), then takes
  // them in as insert does. A failure of theAppend leaves the set as it was.
  template <class Append>
  void appendWith(Append&& theAppend) {
    const size_type aHeld = size();
    try {
      theAppend(itsNames);
    } catch (...) {
      itsNames.erase(itsNames.begin() + static_cast<std::ptrdiff_t>(aHeld), itsNames.end());
      throw;
    }
    mergeFrom(aHeld);
  }

  friend bool operator==(const SortedNames& theFirst, const SortedNames& theSecond) {
    return theFirst.itsNames == theSecond.itsNames;
  }

  // The names as an ordered set, for the interfaces that take one.
  zqtc::set<zqtc::string> toSet() const {
    zqtc::set<zqtc::string> aSet;
    for (const zqtc::string& aName : itsNames) aSet.insert(aSet.end(), aName);
    return aSet;
  }

 private:
  // Sorts the names from theHeld on and merges them with those before it
  // (already sorted and unique), dropping repeats. Names that all follow
  // the held ones cost only a look at themselves.
  void mergeFrom(size_type theHeld) {
    const auto aMiddle = itsNames.begin() + static_cast<std::ptrdiff_t>(theHeld);
    // Mostly the names come in order and once each: one comparison a name
    // says so, and they need neither sort nor a search for repeats.
    if (!isStrictlyIncreasing(aMiddle, itsNames.end())) {
      ownViews();
      const auto aSorted = itsNames.begin() + static_cast<std::ptrdiff_t>(theHeld);
      if (!std::is_sorted(aSorted, itsNames.end())) std::sort(aSorted, itsNames.end());
      itsNames.erase(std::unique(aSorted, itsNames.end()), itsNames.end());
    }
    const auto aFirstNew = itsNames.begin() + static_cast<std::ptrdiff_t>(theHeld);
    if (theHeld == 0 || aFirstNew == itsNames.end() || *(aFirstNew - 1) < *aFirstNew) return;
    ownViews();
    std::inplace_merge(itsNames.begin(), itsNames.begin() + static_cast<std::ptrdiff_t>(theHeld),
                       itsNames.end());
    itsNames.erase(std::unique(itsNames.begin(), itsNames.end()), itsNames.end());
  }
  void sortUnique() { mergeFrom(0); }
  // Names are moved onto others only as owned strings: a view cannot be
  // assigned to (appendSharing), so before the names are reordered each
  // view becomes a copy of its text, on the view's allocator (so that the
  // swap only exchanges the two).
  void ownViews() {
    for (zqtc::string& aName : itsNames) {
      if (aName.capacity() != zqtc::string::npos) continue;
      zqtc::string anOwned(aName.data(), aName.size(), aName.get_allocator());
      aName.swap(anOwned);
    }
  }
  static bool isStrictlyIncreasing(Storage::const_iterator theFirst,
                                   Storage::const_iterator theLast) {
    if (theFirst == theLast) return true;
    for (auto aNext = theFirst + 1; aNext != theLast; theFirst = aNext++)
      if (theFirst->compare(*aNext) >= 0) return false;
    return true;
  }

  Storage itsNames;
};
