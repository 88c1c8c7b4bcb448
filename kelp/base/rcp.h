// RCP<T>: the repository tool's pointer with shared ownership.
//
// An RCP is the held object's pointer and a pointer to a plain int counter
// on the heap that all RCP values sharing the object share; an empty RCP
// owns a counter too. The last RCP of a group frees the counter and then
// deletes the object with an ordinary delete. The counter is changed without
// locking: an RCP and all its copies belong to one thread, which holds for
// the whole tool. Checked access through an empty RCP fails with "RCP
// nullpointer exception" (the tool's logic error, kelp/base/utils.h).
#pragma once

namespace utils {
// Raises the failure of checked access through an empty RCP.
[[noreturn]] void rcpNullPointer();
}  // namespace utils

template <class T>
class RCP {
 public:
  // An empty RCP.
  RCP() : itsPointer(nullptr), itsCounter(new int(1)) {}
  // Takes ownership of a newly created object; the object is deleted again
  // when the counter cannot be allocated.
  explicit RCP(T* theObject) : itsPointer(theObject), itsCounter(nullptr) {
    try {
      itsCounter = new int(1);
    } catch (...) {
      delete theObject;
      throw;
    }
  }
  RCP(const RCP& theOther)
  noexcept : itsPointer(theOther.itsPointer), itsCounter(theOther.itsCounter) {
    ++*itsCounter;
  }
  // Assigning an RCP to itself, or a copy of the same group, keeps the
  // count; otherwise this value gives up its share first.
  RCP& operator=(const RCP& theOther) noexcept {
    if (this != &theOther) {
      ++*theOther.itsCounter;  // before the drop: the old object may own theOther
      drop();
      itsPointer = theOther.itsPointer;
      itsCounter = theOther.itsCounter;
    }
    return *this;
  }
  ~RCP() { drop(); }

  // Checked access: fails when the RCP is empty.
  T& getValue() const {
    if (itsPointer == nullptr) utils::rcpNullPointer();
    return *itsPointer;
  }
  T& operator*() const { return getValue(); }
  T* operator->() const { return &getValue(); }

  // The pointer itself, null for an empty RCP; never fails.
  T* get() const noexcept { return itsPointer; }
  bool isNull() const noexcept { return itsPointer == nullptr; }
  // The number of RCP values sharing this one's counter.
  int useCount() const noexcept { return *itsCounter; }

 private:
  void drop() noexcept {
    if (--*itsCounter == 0) destroyGroup();
  }
  // The last RCP's clean-up, out of line like the standard library's shared
  // pointer's: the rare path stays out of every copy's inline drop, so the
  // optimiser, which cannot count the group's other members, does not take a
  // copy's drop for a delete of the counter they still use.
  [[gnu::noinline]] void destroyGroup() noexcept {
    delete itsCounter;
    delete itsPointer;
  }

  T* itsPointer;
  int* itsCounter;
};
