// ORVEX::Error, the error object of every item that lives on a connection:
// the errors and warnings that the item's last public call produced, read
// by the application through the exported error handle.
//
// Rules this class keeps:
// * Recording an error never raises and never fails: when memory runs out
//   while an entry is being stored, the error is only counted. The stored
//   entries are the first errors in recording order; an index below the
//   error count but past the stored entries reads as the memory-allocation
//   error (-10760, level 2, position 1, "HY001", "Memory allocation
//   failed."), and once storing failed every later error is only counted,
//   so that stored entries keep their positions.
// * Entries live in a shared list (error_details.h) that is never changed
//   once installed: a change builds a new list on the object's allocator
//   and swaps it in. Copies of an error object share the list until one of
//   them changes.
// * Thread safety: any number of threads may record errors and read them
//   at once. A writer builds its new list without holding the mutex and
//   installs it only when no other change came in between (else it builds
//   again), so that no error is lost; readers take a reference to the list
//   under the mutex and read without it. Texts returned by the accessors
//   stay valid until the object next changes. The count changes only under
//   the mutex; clear, the count's reader and the readers of an object
//   without errors read it without the mutex, so that a call that went well
//   takes no lock for them (a change that comes in at the same time counts
//   as after the clear or the read).
// * The allocator (the owning item's) must outlive the object.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/error/error_details.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"
#include "zqt/base/allocator.h"
#include "zqt/base/iosfwd.h"

namespace zqtc {
class exception;
}

namespace ORVEX {

class ConnectionItem;
class ErrorTraceRuntime;

class Error {
 public:
  // The index argument of the accessors that means the current index.
  static constexpr std::int64_t CURRENT = -1;

  // Empty: no list, count 0, current index 0.
  explicit Error(zqtc::allocator& allocator) noexcept;
  // Same allocator as `other`; shares its list and takes its count and
  // current index.
  Error(const Error& other) noexcept;
  Error& operator=(const Error&) = delete;
  ~Error();

  // The process-wide error object of exported handles that have no
  // implementation object: count 1 and no entries, so that it reads as the
  // memory-allocation error. Built once on first use, on the default
  // allocator; never changed.
  static const Error& getOutOfMemoryError() noexcept;

  // ---- Changing the list ----

  // Nothing for `other` == this. Takes other's count and current index and
  // a copy of its entries on this object's allocator; when that copy
  // cannot be allocated no entry is kept (all read as the memory-allocation
  // error).
  void assign(const Error& other) noexcept;
  // Removes every entry: count and current index 0. Holders of the old
  // list keep seeing it. Allocates nothing. Always inline: every operation
  // starts with it, and on an empty list it is one test.
  [[gnu::always_inline]] void clear() noexcept {
    // Nothing to clear: no entry (and no list) without a count.
    if (count_.load(std::memory_order_acquire) != 0) clearEntries();
  }
  // A new reference to the current list; empty when there is none.
  ErrorListHandle getErrorList() const noexcept;

  // One entry from a server error: `length` bytes of `message` in
  // `encoding` (4 UTF-8, 5 CESU-8, converted to UTF-8; bytes that are not
  // valid CESU-8 are kept as received; any other encoding only counts the
  // error). `sqlState` is five characters or empty (null allowed). Sets the
  // calling thread's last-error record to `code` unless earlier errors were
  // lost or the conversion buffer could not be allocated.
  void addError(std::int32_t code, std::int32_t level, std::int32_t position, const char* sqlState,
                const char* message, std::size_t length, std::int32_t encoding) noexcept;
  // Copies of the `count` entries at `entries`, counted as `count` errors
  // (only counted on a memory shortage). Sets the last-error record to the
  // code of the last of them unless earlier errors were lost.
  void addErrorList(const ErrorDetails* entries, std::size_t count) noexcept;
  // Appends other's errors: its count, and copies of its stored entries
  // when this object has stored all of its own (when that copy cannot be
  // allocated no entry is kept). Nothing for `other` == this.
  void appendErrors(const Error& other) noexcept;
  // Counts `n` errors without storing them; they read as the
  // memory-allocation error.
  void addMemoryAllocationFailed(std::uint64_t n) noexcept;

  // One entry from row `index` of the runtime error table: its SQL code and
  // state, level 1, position 1, its format filled with `args`
  // (runtime_error_format.h). Not traced.
  template <class... Args>
  void addRuntimeError(CheckedRuntimeErrorIndex<Args...> index, Args... args) noexcept {
    addRuntimeErrorValues(index.value(), RuntimeErrorFormat::passed(args)...);
  }
  // As addRuntimeError, inside the method trace "Error::setRuntimeError"
  // (with "error=" and the index at DEBUG level 15), then
  // traceErrorAndEvaluateTraceStopping, through the runtime of `item`'s
  // connection's environment, or through `runtime`.
  template <class... Args>
  void setRuntimeError(const ConnectionItem& item, CheckedRuntimeErrorIndex<Args...> index,
                       Args... args) noexcept {
    setRuntimeErrorValues(runtimeOf(item), index.value(), RuntimeErrorFormat::passed(args)...);
  }
  template <class... Args>
  void setRuntimeError(ErrorTraceRuntime& runtime, CheckedRuntimeErrorIndex<Args...> index,
                       Args... args) noexcept {
    setRuntimeErrorValues(&runtime, index.value(), RuntimeErrorFormat::passed(args)...);
  }
  // The index of setFromException: a row whose format takes a text, two
  // integers and a text ("%s:%d - (%d) %s": 129, 130, 159).
  using ExceptionRuntimeErrorIndex =
      CheckedRuntimeErrorIndex<const char*, std::int32_t, std::int32_t, const char*>;
  // One entry from an exception caught at a boundary: row `index` filled
  // with the source file, line, error code and (unrendered) message
  // template of the exception's first error ("unknown", 0, 0, "unknown"
  // without error record), level 2, position 1; then
  // traceErrorAndEvaluateTraceStopping. The values of the exception's
  // parameters (which may hold connect properties) never reach the entry.
  // When earlier errors were lost the error is only counted and nothing is
  // traced.
  void setFromException(const ConnectionItem& item, const zqtc::exception& e,
                        ExceptionRuntimeErrorIndex index) noexcept;

  // ---- Reading ----
  //
  // `index` CURRENT means the current index. For an index at or past the
  // count (and for an empty object) the accessors give code 0, level 3,
  // position 0, SQL state "0000", the empty text and length 0; for an index
  // below the count whose entry was not stored, the memory-allocation error.

  std::int32_t getErrorCode(std::int64_t index = CURRENT) const noexcept;
  std::int32_t getErrorLevel(std::int64_t index = CURRENT) const noexcept;
  std::int32_t getErrorPosition(std::int64_t index = CURRENT) const noexcept;
  // The SQL state, empty when the entry has none.
  const char* getSQLState(std::int64_t index = CURRENT) const noexcept;
  // The message, UTF-8 and zero-terminated.
  const char* getErrorText(std::int64_t index = CURRENT) const noexcept;
  std::size_t getErrorTextLength(std::int64_t index = CURRENT) const noexcept;
  std::int32_t getErrorCodeAt(std::int64_t index) const noexcept { return getErrorCode(index); }
  const char* getSQLStateAt(std::int64_t index) const noexcept { return getSQLState(index); }

  // The number of errors recorded, stored or not.
  std::uint64_t getErrorCount() const noexcept;
  std::uint64_t getCurrentIndex() const noexcept {
    return currentIndex_.load(std::memory_order_relaxed);
  }
  void setCurrentIndex(std::uint64_t index) noexcept {
    currentIndex_.store(index, std::memory_order_relaxed);
  }

  // On the current entry: code not 0 and level not 0 (a warning is no
  // error).
  bool hasError() const noexcept;
  // On the current entry: code -10807 or -10806.
  bool isConnectionDown() const noexcept;
  // On the current entry: code 139, or 478 with "ExecutionCanceled
  // exception" in the message.
  bool isExecutionCanceled() const noexcept;

  // ---- Trace ----

  // Writes the entry at `index`: a header by its level ("SQL ERROR
  // (CONNECTION RELEASING)  :" for 2, "SQL WARNING  :" for 0, "SQL ERROR
  // :" otherwise), "  SQLCODE  : " and the code, "  SQLSTATE : " and the
  // state when there is one, "  MESSAGE  : " and the message, each on its
  // own line.
  void traceError(zqtc::ostream& out, std::uint64_t index) const noexcept;
  // traceError for every index below the count, from one view of the list.
  void traceErrors(zqtc::ostream& out) const noexcept;
  // Writes the entries to the trace when the SQL category is traced at
  // level 2 or more (or DEBUG at 2 or more inside a method trace), counts
  // the last error towards the configured trace stop (switching the trace
  // off when it is reached) and stores it in the calling thread's
  // last-error record (0 when there is none). The last error is -10760
  // when entries were lost, else the code of the last entry. `runtime` may
  // be null: then only the last-error record is set.
  void traceErrorAndEvaluateTraceStopping(ErrorTraceRuntime* runtime) noexcept;

 private:
  struct Snapshot;
  struct Reading;
  enum class Outcome { Stored, Counted, Lost };

  struct OutOfMemoryTag {};
  explicit Error(OutOfMemoryTag) noexcept;

  static ErrorTraceRuntime* runtimeOf(const ConnectionItem& item) noexcept;
  // clear of an object that had a count.
  void clearEntries() noexcept;

  Snapshot snapshot() const noexcept;
  Reading read(std::int64_t index, Snapshot& keep) const noexcept;
  // Installs `fresh` with `added` more errors when list and count are still
  // those of `seen`; false (nothing changed) otherwise.
  bool installIfUnchanged(const Snapshot& seen, ErrorListHandle& fresh,
                          std::uint64_t added) noexcept;
  // Builds a new list with `build` (the current list and this object's
  // allocator in, the new list out) and installs it with `added` more
  // errors; on any failure while building only counts them.
  template <class Build>
  Outcome change(std::uint64_t added, Build build) noexcept;
  Outcome addEntry(std::int32_t code, std::int32_t level, std::int32_t position,
                   const char* sqlState, const char* message, std::size_t length) noexcept;

  void addRuntimeErrorValues(std::int32_t index, ...) noexcept;
  void addRuntimeErrorV(std::int32_t index, va_list args) noexcept;
  void setRuntimeErrorValues(ErrorTraceRuntime* runtime, std::int32_t index, ...) noexcept;
  static void writeEntry(zqtc::ostream& out, const Reading& entry);

  mutable Synchronization::SystemMutex mutex_;  // guards list_ and count_
  ErrorListHandle list_;
  zqtc::allocator* allocator_;           // not owned; entries and lists come from it
  std::atomic<std::uint64_t> count_{0};  // changed under mutex_ only
  std::atomic<std::uint64_t> currentIndex_{0};
};

}  // namespace ORVEX
