// AddressSet: a set of non-null addresses kept in one flat table, so that
// recording an address costs no allocation of its own: the table is one
// block of slots (a power of two, at most half of them used), an address
// sits in the first free slot from the one its hash names onwards, and
// removing one moves the later entries of its run back (no tombstones, so a
// lookup never walks more than the run it hashes into). The block grows by
// doubling when half full and is the only memory the set holds.
//
// Not synchronised: the owner locks. Only the addresses are compared, the
// memory behind them is never read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

class AddressSet {
 public:
  AddressSet() noexcept = default;
  ~AddressSet();
  AddressSet(const AddressSet&) = delete;
  AddressSet& operator=(const AddressSet&) = delete;

  // Records `address`; true when it is recorded afterwards (also when it
  // was already), false for a null address or when there is no memory for
  // a larger table (the set is then unchanged).
  bool insert(const void* address) noexcept;
  // Forgets `address`; nothing when it is not recorded.
  void erase(const void* address) noexcept;
  // True while `address` is recorded (never for null).
  bool contains(const void* address) const noexcept;
  // How many addresses are recorded.
  std::size_t size() const noexcept { return used_; }

 private:
  std::size_t slotOf(std::uintptr_t key) const noexcept;
  bool grow() noexcept;

  std::uintptr_t* slots_ = nullptr;  // owned (malloc); 0 marks a free slot
  std::size_t capacity_ = 0;         // 0 or a power of two
  std::size_t used_ = 0;
};

}  // namespace ORVEX
