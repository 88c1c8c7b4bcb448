// The program-wide allocation entry points, the malloc allocator and the
// reference-counted base of allocator-made objects.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/heap.h"
#include "platform/process.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/import.h"
#include "zqt/base/malloc_allocator.h"
#include "zqt/base/never_destroyed.h"

// The return address of the function it is used in: the caller to which the
// allocators attribute a block.
#define ZQTC_CALLER() __builtin_return_address(0)

namespace zqtc {

namespace {

// The raise location of allocation failures.
constexpr const char* kMemorySource = "zqt/impl/memory";

std::size_t at_least_one(std::size_t size) noexcept { return size < 2 ? 1 : size; }

}  // namespace

// ---- Entry points ----

void* allocator::allocate(allocator& a, std::size_t size) {
  const void* caller = ZQTC_CALLER();
  void* block = a.allocate(at_least_one(size), caller);
  if (block == nullptr) a.allocation_failed(size, 1, kMemorySource, 86, caller);
  return block;
}

void* allocator::allocate(allocator& a, std::size_t size, const void* caller) {
  void* block = a.allocate(at_least_one(size), caller);
  if (block == nullptr) a.allocation_failed(size, 1, kMemorySource, 110, caller);
  return block;
}

void* allocator::allocate_no_throw(allocator& a, std::size_t size) noexcept {
  return a.allocate(at_least_one(size), ZQTC_CALLER());
}

void* allocator::allocate_raw(allocator& a, std::size_t size, const void* caller) noexcept {
  return a.allocate(at_least_one(size), caller);
}

void allocator::deallocate(allocator& a, void* block) noexcept {
  a.deallocate(block, ZQTC_CALLER());
}

void allocator::deallocate(allocator& a, void* block, const void* caller) noexcept {
  a.deallocate(block, caller);
}

void* allocator::reallocate(allocator& a, void* block, std::size_t size) {
  const void* caller = ZQTC_CALLER();
  void* result = a.reallocate(block, size, caller);
  if (result == nullptr && size != 0) a.allocation_failed(size, 1, kMemorySource, 263, caller);
  return result;
}

// ---- Obtaining allocators ----

allocator& allocator::get_malloc_allocator() noexcept {
  static impl::never_destroyed<zqtc_extern::ZqtMallocAllocator> singleton("ZqtMallocAllocator",
                                                                          nullptr, 0);
  return singleton.get();
}

namespace {

allocator* supplied_default() noexcept {
  allocator* hooked = zqtc_extern::allocator_hook();
  return hooked != nullptr ? hooked : &allocator::get_malloc_allocator();
}

// Set once by a start-up initialiser; read by get_default.
std::atomic<allocator*> g_default{nullptr};
[[maybe_unused]] const bool g_default_set = (g_default.store(supplied_default()), true);

}  // namespace

allocator& allocator::get_default() noexcept {
  allocator* a = g_default.load(std::memory_order_acquire);
  return a != nullptr ? *a : *supplied_default();
}

allocator& allocator::get_for(allocator_purpose) noexcept {
  // Every purpose is served by the malloc allocator in this system.
  return get_malloc_allocator();
}

// ---- allocated_refcounted ----

allocated_refcounted::allocated_refcounted(allocator& a) noexcept : allocator_(&a), count_(1) {
  a.add_ref();
}

allocated_refcounted::~allocated_refcounted() {
  if (count_.load(std::memory_order_relaxed) != 0) allocator_->release();
}

void allocated_refcounted::release() noexcept {
  if (count_.load(std::memory_order_acquire) >= 2 &&
      count_.fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return;
  }
  count_.store(0, std::memory_order_relaxed);
  allocator* a = allocator_;
  void* complete = dynamic_cast<void*>(this);
  this->~allocated_refcounted();
  allocator::deallocate(*a, complete, ZQTC_CALLER());
  a->release();
}

void allocated_refcounted::add_ref() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t allocated_refcounted::add_refs(std::uint64_t n) noexcept {
  std::uint64_t before = count_.load(std::memory_order_relaxed);
  while (!count_.compare_exchange_weak(before, before + n, std::memory_order_relaxed)) {
  }
  return before;
}

// ---- Element-count overflow ----

void impl::throw_bad_alloc_count(std::uint64_t count) {
  bad_alloc e(kMemorySource, 395, ZQTC_CALLER());
  e << msgarg_text("", "trying to allocate ") << msgarg_uint64("items: ", count);
  raise_exception(e);
}

}  // namespace zqtc

// ---- The malloc allocator ----

namespace zqtc_extern {

using zqtc::allocator_ref;

ZqtMallocAllocator::ZqtMallocAllocator(const char* name, zqtc::allocator* parent,
                                       std::size_t alignment) noexcept
    : name_(name), parent_(parent), count_(1), alignment_(alignment) {}

void ZqtMallocAllocator::release() noexcept {
  if (count_.load(std::memory_order_acquire) < 2) {
    if (parent_ == nullptr) return;  // a root is never freed
    zqtc::allocator* parent = parent_;
    void* complete = dynamic_cast<void*>(this);
    this->~ZqtMallocAllocator();
    zqtc::allocator::deallocate(*parent, complete, ZQTC_CALLER());
    return;
  }
  count_.fetch_sub(1, std::memory_order_acq_rel);
}

void ZqtMallocAllocator::add_ref() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t ZqtMallocAllocator::add_refs(std::uint64_t n) noexcept {
  const std::uint64_t before = count_.load(std::memory_order_relaxed);
  for (std::uint64_t i = 0; i < n; ++i) add_ref();
  return before;
}

allocator_ref ZqtMallocAllocator::get_child(const char*, const zqtc::allocator_options&) {
  return allocator_ref(*this);
}

void ZqtMallocAllocator::fatal() noexcept { platform::abort_process(); }

const char* ZqtMallocAllocator::name() const noexcept { return name_; }

allocator_ref ZqtMallocAllocator::create_child(const char* name, std::size_t alignment) {
  if (alignment == 0) {
    alignment = 4096;
  } else if ((alignment & (alignment - 1)) != 0) {
    alignment = 0;
  }
  auto* child = zqtc::new_object<ZqtMallocAllocator>(*this, name, this, alignment);
  return allocator_ref::adopt(*child);
}

allocator_ref ZqtMallocAllocator::get_child(const char* name) { return get_child(name, {}); }

zqtc::allocator* ZqtMallocAllocator::parent() const noexcept { return parent_; }

std::size_t ZqtMallocAllocator::block_size(const void* block, std::size_t,
                                           const void*) const noexcept {
  return platform::aligned_block_size(block);
}

std::size_t ZqtMallocAllocator::alignment() const noexcept { return alignment_; }

void* ZqtMallocAllocator::allocate(std::size_t size, const void*) noexcept {
  return platform::aligned_alloc(size, alignment_ != 0 ? alignment_ : 16);
}

void* ZqtMallocAllocator::allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  return platform::aligned_alloc(size, alignment);
}

void ZqtMallocAllocator::deallocate(void* block, const void*) noexcept {
  platform::aligned_free(block);
}

zqtc::exception& ZqtMallocAllocator::describe_failure(zqtc::exception& e, std::size_t size,
                                                      std::size_t count) noexcept {
  e << zqtc::msgarg_uint64("size", size) << zqtc::msgarg_text("name", name())
    << zqtc::msgarg_text("type", "ZqtMallocAllocator");
  if (count != 1) e << zqtc::msgarg_uint64("size", size);
  return e;
}

void ZqtMallocAllocator::allocation_failed(std::size_t size, std::size_t count, const char* file,
                                           std::int32_t line, const void* caller) {
  zqtc::bad_alloc e(file, line, caller);
  describe_failure(e, size, count);
  zqtc::raise_exception(e);
}

void* ZqtMallocAllocator::reallocate(void* block, std::size_t size, const void* caller) noexcept {
  if (size == 0) {
    deallocate(block, caller);
    return nullptr;
  }
  if (block == nullptr) return allocate(std::max<std::size_t>(size, 1), caller);
  const std::size_t usable = block_size(block, size, caller);
  if (usable == 0) return nullptr;
  if (size <= usable && (size > usable / 2 || usable <= 16)) return block;
  void* moved = allocate(std::max<std::size_t>(size, 1), caller);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(usable, size));
  deallocate(block, caller);
  return moved;
}

std::uint64_t ZqtMallocAllocator::reference_count() const noexcept {
  return count_.load(std::memory_order_acquire);
}

}  // namespace zqtc_extern
