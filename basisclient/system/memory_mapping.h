// System::MemoryMapping: a range of an existing file mapped into memory for
// as long as the mapping object lives.
//
// The object is reference counted and lives in memory of the allocator it
// was opened with (zqt/base/allocated_refcounted.h); releasing the last
// reference unmaps the range. The requested bytes start at data(); the
// view itself starts at the page boundary at or below the requested offset.
// A mapping is immutable; the mapped bytes are shared without any locking.
// Opening and releasing may happen on any thread.
#pragma once

#include <cstdint>

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace System {

class MemoryMapping : public zqtc::allocated_refcounted {
 public:
  // Access flags of open (bits); none: read only.
  static constexpr std::uint32_t kCopyOnWrite = 0x2;  // writable, writes stay private
  static constexpr std::uint32_t kReadWrite = 0x4;    // writes reach the file
  static constexpr std::uint32_t kExecutable = 0x8;   // code in the view may run
  // A length that means "from the offset to the end of the file".
  static constexpr std::uint64_t kToEndOfFile = ~std::uint64_t{0};

  // Maps `length` bytes (or kToEndOfFile) of the existing file `fileName`
  // from `fileOffset` with the access `flags`, and stores the new mapping,
  // allocated from `a`, in `result` (replacing what it held). A file opened
  // for reading and writing that is shorter than the range grows to hold
  // it; for the other accesses a range past the end of the file, an empty
  // range and an empty file fail. Each failing step (opening the file,
  // reading its size, preparing the mapping, mapping the view) raises
  // zqtc::exception with ERR_SYS_MEMORYMAP_OPEN_ERR and the parameters
  // "name", "sysrc" and "sysmsg"; `result` is empty then and nothing stays
  // open.
  static void open(zqtc::smartptr_handle<MemoryMapping>& result, zqtc::allocator& a,
                   const char* fileName, std::uint64_t length, std::uint64_t fileOffset,
                   std::uint32_t flags);

  // The first requested byte.
  void* data() const noexcept { return static_cast<unsigned char*>(viewBase_) + offsetInPage_; }
  std::uint64_t length() const noexcept { return length_; }
  // The start of the view (a page boundary of the file) and the distance
  // from it to data().
  void* viewBase() const noexcept { return viewBase_; }
  std::uint64_t offsetInPage() const noexcept { return offsetInPage_; }
  std::uint32_t flags() const noexcept { return flags_; }

  // Unmaps the view. When that fails, a trace entry on TRACE_BASIS at level
  // 1 tells so; the destruction completes anyway.
  ~MemoryMapping() override;

 private:
  MemoryMapping(zqtc::allocator& a, void* viewBase, std::uint64_t offsetInPage,
                std::uint64_t length, std::uint32_t flags) noexcept;

  void* viewBase_;
  std::uint64_t offsetInPage_;
  std::uint64_t length_;
  std::uint32_t flags_;
};

}  // namespace System
