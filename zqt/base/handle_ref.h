// Building polymorphic objects into owned pointers (zqtc::allocated_ptr):
// the object is constructed in memory just taken from an allocator, and the
// pointer owns it, with that allocator, only once it is complete.
//
// Rule: when the construction fails, the memory goes straight back to the
// allocator and the holder stays empty; nothing half-built is ever destroyed.
#pragma once

#include <cstddef>
#include <utility>

#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"

namespace zqtc::impl {

// Gives `memory` back to `a` and reports a failed factory as an allocation
// failure of `a` (size 128, count 1, zqt/base/impl/handle_ref line 655,
// attributed to `caller`): raises what a.allocation_failed raises.
void handle_ref_factory_failed(allocator& a, void* memory, const void* caller);

// Allocates `size` bytes from `a` (stored in `memory`) and returns what
// `build(memory)` makes there. When `build` raises, the memory goes back to
// `a` and the exception continues.
template <class T, class Build>
T* build_in_new_memory(allocator& a, std::size_t size, const void* caller, Build&& build,
                       void*& memory) {
  memory = allocator::allocate(a, size, caller);
  try {
    return std::forward<Build>(build)(memory);
  } catch (...) {
    allocator::deallocate(a, memory);
    throw;
  }
}

// Allocates `size` bytes from `a` and lets `factory(memory)` construct the
// object there; the factory returns the object (a T or a class derived from
// it, occupying the memory) or null for failure. Returns the object owned
// with `a`. A null result frees the memory and raises zqtc::bad_alloc as
// handle_ref_factory_failed says (were the allocator's failure operation to
// return, the result would be empty); a factory that raises gets its memory
// freed and the exception continues.
template <class T, class Factory>
allocated_ptr<T> handle_ref_create(std::size_t size, Factory&& factory, allocator& a) {
  const void* caller = __builtin_return_address(0);
  void* memory;
  T* object = build_in_new_memory<T>(a, size, caller, std::forward<Factory>(factory), memory);
  if (object == nullptr) {
    handle_ref_factory_failed(a, memory, caller);
    return allocated_ptr<T>();
  }
  return allocated_ptr<T>(object, a);
}

// Destroys the object `holder` owns, if any, then allocates `size` bytes
// from `a` and lets `build(memory)` construct the new object there (it
// returns the object, which occupies the memory); `holder` then owns it
// with `a`. When allocation or construction fails, the memory goes back to
// `a`, `holder` stays empty and the exception continues.
template <class T, class Build>
T& handle_ref_reset(allocated_ptr<T>& holder, allocator& a, std::size_t size, Build&& build) {
  holder.reset();
  void* memory;
  T* object = build_in_new_memory<T>(a, size, __builtin_return_address(0),
                                     std::forward<Build>(build), memory);
  holder = allocated_ptr<T>(object, a);
  return *object;
}

}  // namespace zqtc::impl
