#include "basisclient/system/memory_mapping.h"

#include <cerrno>
#include <new>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/system/system_error.h"
#include "platform/file.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace System {

namespace {

[[noreturn]] void failOpen(const char* fileName, int code) {
  zqtc::exception e(__FILE__, __LINE__, Basis::ERR_SYS_MEMORYMAP_OPEN_ERR());
  e << zqtc::msgarg_text("name", fileName);
  Diagnose::appendSystemError(e, code);
  zqtc::raise_exception(e);
}

}  // namespace

MemoryMapping::MemoryMapping(zqtc::allocator& a, void* viewBase, std::uint64_t offsetInPage,
                             std::uint64_t length, std::uint32_t flags) noexcept
    : allocated_refcounted(a),
      viewBase_(viewBase),
      offsetInPage_(offsetInPage),
      length_(length),
      flags_(flags) {}

MemoryMapping::~MemoryMapping() {
  const std::uint64_t viewLength = length_ + offsetInPage_;
  if (const int rc = platform::unmap_view(viewBase_, viewLength); rc != 0) {
    DIAGNOSE_TRACE(TRACE_BASIS, Diagnose::TraceTopic::Error)
        << "Unmap failed (~MemoryMapping()): RC=" << rc << ", length=" << viewLength
        << ", base=" << static_cast<const void*>(viewBase_);
  }
}

void MemoryMapping::open(zqtc::smartptr_handle<MemoryMapping>& result, zqtc::allocator& a,
                         const char* fileName, std::uint64_t length, std::uint64_t fileOffset,
                         std::uint32_t flags) {
  result.reset();
  const std::uint64_t page = platform::page_size();
  const std::uint64_t offsetInPage = fileOffset % page;
  const std::uint64_t alignedOffset = fileOffset - offsetInPage;
  const platform::mapping_access fileAccess = (flags & kReadWrite) != 0
                                                  ? platform::mapping_access::read_write
                                                  : platform::mapping_access::read;
  const platform::mapping_access viewAccess =
      (flags & kCopyOnWrite) != 0 ? platform::mapping_access::copy_on_write : fileAccess;

  // Closed when the opening ends, however it ends; the view outlives it.
  platform::file_descriptor file;
  if (const int rc = platform::open_file_for_mapping(fileName, fileAccess, &file); rc != 0) {
    failOpen(fileName, rc);
  }
  if (length == kToEndOfFile) {
    std::uint64_t size = 0;
    if (const int rc = platform::mapped_file_size(file, &size); rc != 0) {
      failOpen(fileName, rc);
    }
    if (fileOffset > size) failOpen(fileName, EINVAL);
    length = size - fileOffset;
  }
  // An empty range maps nothing (an empty file has only that one).
  if (length == 0) failOpen(fileName, EINVAL);
  if (length > ~std::uint64_t{0} - fileOffset) failOpen(fileName, EOVERFLOW);
  if (const int rc = platform::prepare_mapping(file, viewAccess, fileOffset + length); rc != 0) {
    failOpen(fileName, rc);
  }
  void* viewBase = nullptr;
  if (const int rc = platform::map_view(file, viewAccess, (flags & kExecutable) != 0, alignedOffset,
                                        offsetInPage + length, &viewBase);
      rc != 0) {
    failOpen(fileName, rc);
  }
  void* block = nullptr;
  try {
    block = zqtc::allocator::allocate(a, sizeof(MemoryMapping));
  } catch (...) {
    platform::unmap_view(viewBase, offsetInPage + length);
    throw;
  }
  result = zqtc::smartptr_handle<MemoryMapping>::adopt(
      ::new (block) MemoryMapping(a, viewBase, offsetInPage, length, flags));
}

}  // namespace System
