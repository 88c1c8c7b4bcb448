#include "interfaces/orvex/impl/interface/address_set.h"

#include <cstdlib>

namespace ORVEX {

namespace {

constexpr std::size_t FIRST_CAPACITY = 64;

std::uintptr_t addressKey(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address);
}

// Fibonacci hashing: the low bits of an address are mostly alignment, so
// the product's high bits pick the slot.
std::size_t addressHash(std::uintptr_t key) noexcept {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull >> 32);
}

}  // namespace

AddressSet::~AddressSet() { std::free(slots_); }

std::size_t AddressSet::slotOf(std::uintptr_t key) const noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t i = addressHash(key) & mask;
  while (slots_[i] != 0 && slots_[i] != key) i = (i + 1) & mask;
  return i;
}

bool AddressSet::grow() noexcept {
  const std::size_t capacity = capacity_ == 0 ? FIRST_CAPACITY : capacity_ * 2;
  if (capacity < capacity_) return false;
  auto* slots = static_cast<std::uintptr_t*>(std::calloc(capacity, sizeof(std::uintptr_t)));
  if (slots == nullptr) return false;
  std::uintptr_t* old = slots_;
  const std::size_t oldCapacity = capacity_;
  slots_ = slots;
  capacity_ = capacity;
  for (std::size_t i = 0; i < oldCapacity; ++i) {
    if (old[i] != 0) slots_[slotOf(old[i])] = old[i];
  }
  std::free(old);
  return true;
}

bool AddressSet::insert(const void* address) noexcept {
  const std::uintptr_t key = addressKey(address);
  if (key == 0) return false;
  if (capacity_ != 0 && slots_[slotOf(key)] == key) return true;
  if ((used_ + 1) * 2 > capacity_ && !grow()) return false;
  slots_[slotOf(key)] = key;
  ++used_;
  return true;
}

void AddressSet::erase(const void* address) noexcept {
  const std::uintptr_t key = addressKey(address);
  if (key == 0 || capacity_ == 0) return;
  const std::size_t mask = capacity_ - 1;
  std::size_t hole = slotOf(key);
  if (slots_[hole] != key) return;
  // Backward shift: an entry later in the run moves into the hole unless
  // its home slot lies cyclically after the hole (it would then be found
  // before reaching the hole's slot anyway).
  for (std::size_t i = (hole + 1) & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const std::size_t home = addressHash(slots_[i]) & mask;
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots_[hole] = slots_[i];
      hole = i;
    }
  }
  slots_[hole] = 0;
  --used_;
}

bool AddressSet::contains(const void* address) const noexcept {
  const std::uintptr_t key = addressKey(address);
  if (key == 0 || capacity_ == 0) return false;
  return slots_[slotOf(key)] == key;
}

}  // namespace ORVEX
