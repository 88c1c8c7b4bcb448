// Memory of the flat interface's records: every record, text, array and
// buffer a handle owns comes from the allocator of its environment and
// goes back to it. Nothing here raises: an allocation that cannot be made
// gives null, and the caller records the out-of-memory error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"

namespace capi {

// A `T` built from `arguments` in memory of `allocator`; null when the
// memory cannot be had.
template <class T, class... Arguments>
T* makeOn(zqtc::allocator& allocator, Arguments&&... arguments) noexcept {
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(T));
  if (block == nullptr) return nullptr;
  return new (block) T(std::forward<Arguments>(arguments)...);
}

// Destroys `object` (null allowed) and gives its memory back; `object`
// becomes null.
template <class T>
void destroyOn(zqtc::allocator& allocator, T*& object) noexcept {
  if (object == nullptr) return;
  object->~T();
  zqtc::allocator::deallocate(allocator, object);
  object = nullptr;
}

// `count` zeroed elements of a trivial type; null when the memory cannot be
// had (or for a count of 0).
template <class T>
T* zeroedArrayOn(zqtc::allocator& allocator, std::size_t count) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
  void* block = zqtc::allocator::allocate_no_throw(allocator, count * sizeof(T));
  if (block != nullptr) std::memset(block, 0, count * sizeof(T));
  return static_cast<T*>(block);
}

// Gives an array or buffer of `allocator` back (null allowed); `block`
// becomes null.
template <class T>
void releaseOn(zqtc::allocator& allocator, T*& block) noexcept {
  zqtc::allocator::deallocate(allocator, const_cast<std::remove_const_t<T>*>(block));
  block = nullptr;
}

// A terminated copy of the `length` bytes at `text`; null when the memory
// cannot be had.
char* copyTextOn(zqtc::allocator& allocator, const char* text, std::size_t length) noexcept;
// A terminated copy of the terminated `text` (null gives null).
char* copyTextOn(zqtc::allocator& allocator, const char* text) noexcept;
// Gives a text back; with `secret` its bytes are wiped first.
void releaseTextOn(zqtc::allocator& allocator, char*& text, bool secret = false) noexcept;

}  // namespace capi
