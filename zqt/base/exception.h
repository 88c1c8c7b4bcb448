// zqtc::exception, the base of every exception of the system, and the raise
// pattern.
//
// An exception object is a small handle on a shared error record
// (zqt/base/error_record.h): copying, throwing and catching only move a
// reference count. The raise site's file, line and code are also kept in the
// object itself, so an exception whose record could not be allocated still
// tells where it came from; such an exception ignores parameters and causes.
//
// Raise pattern (raise_exception runs the last three steps):
//   zqtc::out_of_range e(__FILE__, __LINE__, index, 0, size);  // 1. construct
//   e << zqtc::msgarg_text("name", name);                      // 2. parameters
//   zqtc::raise_exception(e);  // 3. prepare_throw, 4. virtual raise (throws the
//                              //    most-derived class), 5. abort if it returned
// Raise sites pass __FILE__; the exception keeps the path relative to the
// source tree. A record that dies without ever being marked handled (by
// printing, begin, parameter_value, caught or set_handled) is reported to
// the forgotten hook.
//
// The in-flight list (exceptions registered on the current thread) is kept
// only by unhandled hooks that choose to; with the default hooks no
// exception is ever registered and the bookkeeping does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "zqt/base/error_record.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/msgarg.h"

namespace zqtc {

class allocator;
class error_definition;

namespace impl {

// Selects the constructors that build an empty exception: no record, file
// "UNDEFINED FILE NAME", line -1, code -2 (used by the type factories).
struct empty_exception_t {
  explicit empty_exception_t() = default;
};
inline constexpr empty_exception_t empty_exception{};

// The caller address that suppresses stack capture for a new record.
inline const void* no_stack_capture() noexcept {
  return reinterpret_cast<const void*>(~std::uintptr_t{0});
}

}  // namespace impl

class exception {
 public:
  // The exception-type index of the base class.
  static constexpr std::uint16_t type_index = 0;

  // A new record with `code` and `message_template` (copied; null gives an
  // empty template), raised at `file`:`line`. `alloc` null means the
  // exception allocator; `caller` null means the return address of this
  // constructor, impl::no_stack_capture() suppresses stack capture.
  exception(const char* file, std::int32_t line, std::int32_t code, const char* message_template,
            allocator* alloc = nullptr, const void* caller = nullptr) noexcept;
  // The same with the definition's code and template.
  exception(const char* file, std::int32_t line, const error_definition& definition,
            allocator* alloc = nullptr, const void* caller = nullptr) noexcept;
  // Shares `record` (one reference more); code, file and line come from it.
  // A null record gives an empty exception. Used to step to a cause:
  // exception(e.record()->next()).
  explicit exception(const error_record* record) noexcept;
  explicit exception(impl::empty_exception_t) noexcept;
  // Shares the record (clearing its handled flag) and takes over the
  // source's registration on the thread.
  exception(const exception& other) noexcept;
  // Takes the source's record; the record given up is marked handled and
  // released. A registered source is unregistered; this object keeps its own
  // registration.
  exception& operator=(const exception& other) noexcept;
  virtual ~exception();

  // The first entry's message template, unrendered; without a record a fixed
  // text with code, file and line (thread-local buffer, rewritten by each
  // call on the thread).
  virtual const char* what() const noexcept;
  // Throws a copy of this object as its most-derived class.
  [[noreturn]] virtual void raise() const;
  // Writes the 8-byte type tag of the class (zqt/base/exception_registry.h).
  virtual void write_type_tag(ostream& out) const;

  std::int32_t error_code() const noexcept;
  const char* file_name() const noexcept;
  std::int32_t line_number() const noexcept;
  // True when the code is the definition's.
  bool is(const error_definition& definition) const noexcept;
  bool has_record() const noexcept { return record_ != nullptr; }
  // The record, null when it could not be allocated or for an empty exception.
  const error_record* record() const noexcept { return record_; }

  // Iteration over the entries of the record (empty without record).
  class entry_iterator {
   public:
    explicit entry_iterator(const error_entry* entry = nullptr) noexcept : entry_(entry) {}
    const error_entry& operator*() const noexcept { return *entry_; }
    const error_entry* operator->() const noexcept { return entry_; }
    entry_iterator& operator++() noexcept {
      entry_ = entry_->next();
      return *this;
    }
    bool operator==(const entry_iterator& other) const noexcept = default;

   private:
    const error_entry* entry_;
  };
  // Marks the record handled.
  entry_iterator begin() const noexcept;
  entry_iterator end() const noexcept { return entry_iterator(); }

  void set_handled() const noexcept;
  // Reports the exception to the caught hook and marks it handled; for catch
  // blocks that consume an exception.
  void caught() const noexcept;

  // Adds a parameter to the current entry (nothing without record, for an
  // argument that is not present, or once a parameter could not be
  // allocated: the entry's status then tells).
  exception& operator<<(const msg_argument& argument) noexcept;
  // Attaches the record of `cause` (with its own causes) at the end of this
  // exception's chain of causes and unregisters `cause`. Nothing happens for
  // the exception itself, without records, for a shared record, for a cause
  // that already hangs on another record, or when this record is among the
  // cause's own causes.
  exception& operator<<(const exception& cause) noexcept;

  // The value of the first parameter named `name` in this record, then in
  // each cause; "" when there is none or `name` is empty. Marks each record
  // visited handled.
  const char* parameter_value(const char* name) const noexcept;

  // ---- The in-flight list of the calling thread ----

  // The exception on top of the list; null when the list is empty or not kept.
  static const exception* current_in_flight() noexcept;
  // The exception below this one; null at the bottom or when not registered.
  const exception* next_in_flight() const noexcept;
  // Registers this exception on top of the list; false when it already was.
  // Aborts ("Infinite recursion on exc") when the hook names it as the head.
  bool register_on_thread() const noexcept;
  // Registers and, when that registered anew, reports the raise to the
  // unhandled hook's on_throw.
  void prepare_throw() const noexcept;

 protected:
  // The first part of every raise: registers the exception and clears the
  // record's handled flag. The thrown copy then takes over the registration.
  void prepare_raise() const noexcept;

 private:
  friend class exception_holder;
  struct share_t {};
  exception(share_t, const exception& other) noexcept;

  void unregister() const noexcept;
  void release_record() noexcept;

  error_record* record_;
  mutable const exception* in_flight_link_;  // untracked marker when not registered
  error_entry* entry_;                       // the entry parameters go to
  const char* file_;
  std::int32_t line_;
  std::int32_t code_;
};

// Keeps at most one exception: a plain zqtc::exception sharing the record of
// what was stored, without taking over its registration.
class exception_holder {
 public:
  exception_holder() noexcept = default;
  exception_holder(const exception_holder&) = delete;
  exception_holder& operator=(const exception_holder&) = delete;
  ~exception_holder() { reset(); }

  // Destroys the held exception and stores one sharing `e`'s record.
  exception_holder& operator=(const exception& e) noexcept;
  void reset() noexcept;
  // The held exception, or null.
  const exception* get() const noexcept { return held_ ? object() : nullptr; }

 private:
  const exception* object() const noexcept {
    return std::launder(reinterpret_cast<const exception*>(storage_));
  }
  alignas(exception) unsigned char storage_[sizeof(exception)];
  bool held_ = false;
};

// Runs the raise pattern on `e`: prepare_throw, then its virtual raise.
[[noreturn]] void raise_exception(const exception& e);

namespace impl {

// Ends the process with "Throwing an exception returned, aborting".
[[noreturn]] void throw_returned_abort() noexcept;

}  // namespace impl

}  // namespace zqtc
