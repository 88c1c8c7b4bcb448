#include "interfaces/orvex/impl/trace/trace_shared_memory.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "basisclient/basis_errors.h"
#include "basisclient/environment.h"
#include "basisclient/system/system_error.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX {

namespace {

// The file's 32-bit fields: little-endian, read and written whole (other
// processes change them while this one reads).
std::uint32_t fromLittleEndian(std::uint32_t value) noexcept {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(value);
  return value;
}

std::uint32_t load(const unsigned char* field) noexcept {
  auto* word = reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(field));
  return fromLittleEndian(std::atomic_ref<std::uint32_t>(*word).load(std::memory_order_acquire));
}

void store(unsigned char* field, std::uint32_t value) noexcept {
  auto* word = reinterpret_cast<std::uint32_t*>(field);
  std::atomic_ref<std::uint32_t>(*word).store(fromLittleEndian(value), std::memory_order_release);
}

unsigned char* slotAt(unsigned char* header, std::int32_t index) noexcept {
  return header + TraceSharedMemory::HEADER_SIZE +
         static_cast<std::size_t>(index) * TraceSharedMemory::SLOT_SIZE;
}

[[noreturn]] void failOpen(const char* path, int code) {
  zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_TRACESHM_CANNOT_OPEN_FILE());
  e << zqtc::msgarg_text("file", path);
  // A file at the path that is not the user's own counts as refused access.
  Diagnose::appendSystemError(e, code == platform::not_owned_by_user ? EPERM : code);
  zqtc::raise_exception(e);
}

[[noreturn]] void failMapping(const char* path, int code) {
  zqtc::exception e(__FILE__, __LINE__, Basis::ERR_SYS_MEMORYMAP_OPEN_ERR());
  e << zqtc::msgarg_text("name", path);
  Diagnose::appendSystemError(e, code);
  zqtc::raise_exception(e);
}

}  // namespace

TraceSharedMemory::TraceSharedMemory() noexcept
    : processId_(System::getCurrentProcessId()),
      path_(zqtc::allocator::get_for(zqtc::allocator_purpose::client_runtime)) {}

TraceSharedMemory::~TraceSharedMemory() { detach(); }

void TraceSharedMemory::attach(const char* name) {
  if (isAttached()) {
    zqtc::raise_exception(
        zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_TRACESHM_ALREADY_ATTACHED()));
  }
  char directory[4096];
  if (const int rc = platform::user_private_directory(directory, sizeof directory); rc != 0) {
    failOpen(directory, rc == platform::not_private_directory ? EPERM : rc);
  }
  zqtc::string path(directory, path_.get_allocator());
  path.append("/").append(name).append(".shm");
  attachFile(path.c_str());
}

void TraceSharedMemory::attachFile(const char* path) {
  if (isAttached()) {
    zqtc::raise_exception(
        zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_TRACESHM_ALREADY_ATTACHED()));
  }
  path_ = path;
  void* view = nullptr;
  {
    // The view outlives the descriptor.
    platform::file_descriptor file;
    bool created = false;
    if (const int rc = platform::open_private_shared_file(path, FILE_SIZE, &file, &created);
        rc != 0) {
      failOpen(path, rc);
    }
    const int rc =
        platform::map_view(file, platform::mapping_access::read_write, false, 0, FILE_SIZE, &view);
    if (rc != 0) failMapping(path, rc);
  }

  header_ = static_cast<unsigned char*>(view);
  if (load(header_ + INITIALISED_OFFSET) != 1) {
    store(header_ + SIZE_OFFSET, FILE_SIZE);
    store(header_ + INITIALISED_OFFSET, 1);
    store(header_ + 12, 1);
    store(header_ + 16, 1);
  }
  ownSlot_.store(-1, std::memory_order_relaxed);
}

void TraceSharedMemory::detach() noexcept {
  if (header_ == nullptr) return;
  platform::unmap_view(header_, FILE_SIZE);
  header_ = nullptr;
  ownSlot_.store(-1, std::memory_order_relaxed);
}

bool TraceSharedMemory::hasChanged() const noexcept {
  return header_ != nullptr &&
         load(header_ + CHANGE_COUNTER_OFFSET) != lastSeen_.load(std::memory_order_acquire);
}

std::uint32_t TraceSharedMemory::changeCounter() const noexcept {
  return header_ == nullptr ? 0 : load(header_ + CHANGE_COUNTER_OFFSET);
}

std::int32_t TraceSharedMemory::getOwnSlot() noexcept {
  if (header_ == nullptr || processId_ == 0) return -1;
  const std::int32_t known = ownSlot_.load(std::memory_order_acquire);
  if (known >= 0) return known;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(SLOT_COUNT); ++i) {
    if (load(slotAt(header_, i) + SLOT_PROCESS_ID_OFFSET) == processId_) {
      ownSlot_.store(i, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

bool TraceSharedMemory::getFlags(char (&flags)[FLAGS_SIZE + 1]) noexcept {
  flags[0] = '\0';
  const std::int32_t slot = getOwnSlot();
  if (slot < 0) return false;
  const unsigned char* field = slotAt(header_, slot) + SLOT_FLAGS_OFFSET;
  std::memcpy(flags, field, FLAGS_SIZE);
  flags[FLAGS_SIZE] = '\0';
  return true;
}

void TraceSharedMemory::acknowledge(std::uint32_t counter) noexcept {
  if (header_ == nullptr) return;
  lastSeen_.store(counter, std::memory_order_release);
  const std::int32_t slot = getOwnSlot();
  if (slot >= 0) store(slotAt(header_, slot) + SLOT_SEEN_COUNTER_OFFSET, counter);
}

}  // namespace ORVEX
