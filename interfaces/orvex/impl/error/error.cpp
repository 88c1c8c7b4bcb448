// The list of an error object: construction, changes, runtime errors and
// readers.
#include "interfaces/orvex/impl/error/error.h"

#include <cstdarg>
#include <mutex>
#include <string_view>
#include <utility>

#include "interfaces/orvex/impl/error/error_internal.h"
#include "interfaces/orvex/impl/error_codes/last_error_record.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {

namespace {

using Lock = std::lock_guard<Synchronization::SystemMutex>;

// An empty list on `a` with room for `capacity` entries.
ErrorListHandle newList(zqtc::allocator& a, std::size_t capacity) {
  ErrorListHandle list = ErrorListHandle::adopt(zqtc::new_object<ErrorList>(a, a));
  list->entries().reserve(capacity);
  return list;
}

// Appends copies of the entries of `from` (null: none), on the list's
// allocator.
void appendCopies(ErrorList& list, const ErrorList* from) {
  if (from == nullptr) return;
  for (const ErrorDetails& entry : *from) list.entries().push_back(entry);
}

std::size_t sizeOf(const ErrorList* list) noexcept { return list == nullptr ? 0 : list->size(); }

}  // namespace

Error::Error(zqtc::allocator& allocator) noexcept : allocator_(&allocator) {}

Error::Error(const Error& other) noexcept
    : allocator_(other.allocator_), currentIndex_(other.getCurrentIndex()) {
  Snapshot theirs = other.snapshot();
  list_ = std::move(theirs.list);
  count_.store(theirs.count, std::memory_order_relaxed);
}

Error::Error(OutOfMemoryTag) noexcept : allocator_(&zqtc::allocator::get_default()), count_{1} {}

Error::~Error() = default;

const Error& Error::getOutOfMemoryError() noexcept {
  static const Error error{OutOfMemoryTag{}};
  return error;
}

Error::Snapshot Error::snapshot() const noexcept {
  const Lock hold(mutex_);
  return {list_, count_.load(std::memory_order_relaxed)};
}

bool Error::installIfUnchanged(const Snapshot& seen, ErrorListHandle& fresh,
                               std::uint64_t added) noexcept {
  ErrorListHandle old;  // released after the mutex
  {
    const Lock hold(mutex_);
    if (list_.get() != seen.list.get() || count_.load(std::memory_order_relaxed) != seen.count) {
      return false;
    }
    old = std::move(list_);
    list_ = std::move(fresh);
    count_.store(seen.count + added, std::memory_order_relaxed);
  }
  return true;
}

template <class Build>
Error::Outcome Error::change(std::uint64_t added, Build build) noexcept {
  for (;;) {
    const Snapshot seen = snapshot();
    if (seen.lost()) {
      addMemoryAllocationFailed(added);
      return Outcome::Lost;
    }
    ErrorListHandle fresh;
    try {
      fresh = build(seen.list.get());
    } catch (...) {
      // Whatever was built is released; the errors are only counted, and
      // every later one will be too.
      addMemoryAllocationFailed(added);
      return Outcome::Counted;
    }
    if (installIfUnchanged(seen, fresh, added)) return Outcome::Stored;
    // Another change came in between: build again on top of it.
  }
}

Error::Outcome Error::addEntry(std::int32_t code, std::int32_t level, std::int32_t position,
                               const char* sqlState, const char* message,
                               std::size_t length) noexcept {
  return change(1, [&](const ErrorList* base) {
    ErrorListHandle list = newList(*allocator_, sizeOf(base) + 1);
    appendCopies(*list, base);
    list->entries().emplace_back(code, level, position, sqlState, message, length);
    return list;
  });
}

void Error::addRuntimeErrorValues(std::int32_t index, ...) noexcept {
  va_list args;
  va_start(args, index);
  addRuntimeErrorV(index, args);
  va_end(args);
}

void Error::addRuntimeErrorV(std::int32_t index, va_list args) noexcept {
  char text[RuntimeErrorFormat::MESSAGE_BUFFER_SIZE];
  const std::size_t length = RuntimeErrorFormat::formatMessageV(text, index, args);
  const RuntimeErrorRow& row = findRuntimeError(index);
  addEntry(row.sqlCode, ERROR_LEVEL_ERROR, 1, row.sqlState, text, length);
}

void Error::assign(const Error& other) noexcept {
  if (&other == this) return;
  const Snapshot theirs = other.snapshot();
  ErrorListHandle copy;
  if (theirs.stored() > 0) {
    try {
      copy = newList(*allocator_, theirs.stored());
      appendCopies(*copy, theirs.list.get());
    } catch (...) {
      copy.reset();  // every entry now reads as the memory-allocation error
    }
  }
  ErrorListHandle old;
  {
    const Lock hold(mutex_);
    old = std::move(list_);
    list_ = std::move(copy);
    count_.store(theirs.count, std::memory_order_relaxed);
    currentIndex_.store(other.getCurrentIndex(), std::memory_order_relaxed);
  }
}

void Error::clearEntries() noexcept {
  ErrorListHandle old;
  {
    const Lock hold(mutex_);
    if (count_.load(std::memory_order_relaxed) == 0) return;
    old = std::move(list_);
    count_.store(0, std::memory_order_relaxed);
    currentIndex_.store(0, std::memory_order_relaxed);
  }
}

ErrorListHandle Error::getErrorList() const noexcept {
  const Lock hold(mutex_);
  return list_;
}

void Error::addError(std::int32_t code, std::int32_t level, std::int32_t position,
                     const char* sqlState, const char* message, std::size_t length,
                     std::int32_t encoding) noexcept {
  if (snapshot().lost()) {
    addMemoryAllocationFailed(1);
    return;
  }
  if (message == nullptr) length = 0;
  if (encoding != ORVEX_StringEncodingType::UTF8 && encoding != ORVEX_StringEncodingType::CESU8) {
    addMemoryAllocationFailed(1);
    setLastError(code);
    return;
  }
  const char* text = message;
  std::size_t textLength = length;
  char* converted = nullptr;
  if (encoding == ORVEX_StringEncodingType::CESU8 && length > 0) {
    // UTF-8 never needs more bytes than CESU-8.
    converted = static_cast<char*>(zqtc::allocator::allocate_no_throw(*allocator_, length));
    if (converted == nullptr) {
      addMemoryAllocationFailed(1);
      return;
    }
    std::size_t written = 0;
    if (support::UC::convertString(ORVEX_StringEncodingType::UTF8, converted, length, &written,
                                   false, ORVEX_StringEncodingType::CESU8, message, length,
                                   nullptr) == support::UC::CONVERT_SUCCESS) {
      text = converted;
      textLength = written;
    }
  }
  const Outcome outcome = addEntry(code, level, position, sqlState, text, textLength);
  zqtc::allocator::deallocate(*allocator_, converted);
  if (outcome != Outcome::Lost) setLastError(code);
}

void Error::addErrorList(const ErrorDetails* entries, std::size_t count) noexcept {
  if (count == 0) return;
  const Outcome outcome = change(count, [&](const ErrorList* base) {
    ErrorListHandle list = newList(*allocator_, sizeOf(base) + count);
    appendCopies(*list, base);
    for (std::size_t i = 0; i < count; ++i) list->entries().push_back(entries[i]);
    return list;
  });
  if (outcome != Outcome::Lost) setLastError(entries[count - 1].errorCode);
}

void Error::appendErrors(const Error& other) noexcept {
  if (&other == this) return;
  const Snapshot theirs = other.snapshot();
  if (theirs.count == 0) return;
  for (;;) {
    const Snapshot mine = snapshot();
    if (mine.lost()) {
      // Stored entries keep their positions: the new errors are only counted.
      addMemoryAllocationFailed(theirs.count);
      return;
    }
    ErrorListHandle fresh = mine.list;
    if (theirs.stored() > 0) {
      try {
        fresh = newList(*allocator_, mine.stored() + theirs.stored());
        appendCopies(*fresh, mine.list.get());
        appendCopies(*fresh, theirs.list.get());
      } catch (...) {
        fresh.reset();  // every entry now reads as the memory-allocation error
      }
    }
    if (installIfUnchanged(mine, fresh, theirs.count)) return;
  }
}

void Error::addMemoryAllocationFailed(std::uint64_t n) noexcept {
  const Lock hold(mutex_);
  count_.store(count_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

// The count is atomic and changes only under the mutex, so a reader takes it
// without the lock; a request reads it several times on its way.
std::uint64_t Error::getErrorCount() const noexcept {
  return count_.load(std::memory_order_acquire);
}

Error::Reading Error::read(std::int64_t index, Snapshot& keep) const noexcept {
  // Without errors every index reads as no error, whatever the list: the
  // common case of a call that went well takes no lock.
  if (count_.load(std::memory_order_acquire) == 0) {
    keep = Snapshot{};
    return {};
  }
  keep = snapshot();
  return Reading::at(keep,
                     index == CURRENT ? getCurrentIndex() : static_cast<std::uint64_t>(index));
}

std::int32_t Error::getErrorCode(std::int64_t index) const noexcept {
  Snapshot keep;
  return read(index, keep).code();
}

std::int32_t Error::getErrorLevel(std::int64_t index) const noexcept {
  Snapshot keep;
  return read(index, keep).level();
}

std::int32_t Error::getErrorPosition(std::int64_t index) const noexcept {
  Snapshot keep;
  return read(index, keep).position();
}

const char* Error::getSQLState(std::int64_t index) const noexcept {
  Snapshot keep;
  return read(index, keep).sqlState();
}

const char* Error::getErrorText(std::int64_t index) const noexcept {
  Snapshot keep;
  return read(index, keep).text();
}

std::size_t Error::getErrorTextLength(std::int64_t index) const noexcept {
  Snapshot keep;
  return read(index, keep).textLength();
}

bool Error::hasError() const noexcept {
  Snapshot keep;
  const Reading current = read(CURRENT, keep);
  return current.code() != 0 && current.level() != 0;
}

bool Error::isConnectionDown() const noexcept {
  const std::int32_t code = getErrorCode();
  return code == -10807 || code == -10806;
}

bool Error::isExecutionCanceled() const noexcept {
  Snapshot keep;
  const Reading current = read(CURRENT, keep);
  if (current.code() == 139) return true;
  return current.code() == 478 &&
         std::string_view(current.text(), current.textLength())
                 .find("ExecutionCanceled exception") != std::string_view::npos;
}

}  // namespace ORVEX
