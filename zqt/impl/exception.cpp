// zqtc::exception: construction, sharing of records, causes, the fallback
// text, the in-flight bookkeeping and the raise pattern.
#include "zqt/base/exception.h"

#include <charconv>
#include <cstring>

#include "zqt/base/allocator.h"
#include "zqt/base/crash_handlers.h"
#include "zqt/base/error_definition.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/import.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc {

namespace {

constexpr const char* kExceptionSource = "zqt/base/impl/exception";
constexpr const char* kUndefinedFile = "UNDEFINED FILE NAME";

const exception* untracked() noexcept { return zqtc_extern::untracked_in_flight(); }

}  // namespace

// ---- Construction and release ----

exception::exception(const char* file, std::int32_t line, std::int32_t code,
                     const char* message_template, allocator* alloc, const void* caller) noexcept
    : record_(nullptr),
      in_flight_link_(untracked()),
      entry_(nullptr),
      file_(impl::strip_source_root(file)),
      line_(line),
      code_(code) {
  if (caller == nullptr) caller = __builtin_return_address(0);
  allocator& a =
      alloc != nullptr ? *alloc : allocator::get_for(allocator_purpose::exception_records);
  record_ = error_record::create(a, file_, line, code, message_template, caller);
  if (record_ != nullptr) entry_ = record_->last_entry();
}

exception::exception(const char* file, std::int32_t line, const error_definition& definition,
                     allocator* alloc, const void* caller) noexcept
    : exception(file, line, definition.code(), definition.message_template(), alloc,
                caller != nullptr ? caller : __builtin_return_address(0)) {}

exception::exception(const error_record* record) noexcept
    : record_(const_cast<error_record*>(record)),
      in_flight_link_(untracked()),
      entry_(nullptr),
      file_(kUndefinedFile),
      line_(-1),
      code_(-2) {
  if (record_ == nullptr) return;
  record_->add_ref();
  entry_ = record_->last_entry();
  code_ = record_->code();
  file_ = record_->first_entry()->file_name();
  line_ = record_->first_entry()->line();
}

exception::exception(impl::empty_exception_t) noexcept : exception(nullptr) {}

exception::exception(share_t, const exception& other) noexcept
    : record_(other.record_),
      in_flight_link_(untracked()),
      entry_(other.entry_),
      file_(other.file_),
      line_(other.line_),
      code_(other.code_) {
  if (record_ != nullptr) record_->add_ref();
}

exception::exception(const exception& other) noexcept : exception(share_t{}, other) {
  if (record_ != nullptr) record_->clear_handled();
  if (other.in_flight_link_ != untracked()) {
    register_on_thread();
    other.unregister();
  }
}

exception& exception::operator=(const exception& other) noexcept {
  if (this == &other) return *this;
  if (other.record_ != nullptr) other.record_->add_ref();
  if (record_ != nullptr && record_ != other.record_) record_->set_handled();
  release_record();
  record_ = other.record_;
  entry_ = other.entry_;
  file_ = other.file_;
  line_ = other.line_;
  code_ = other.code_;
  if (other.in_flight_link_ != untracked()) other.unregister();
  return *this;
}

exception::~exception() {
  unregister();
  release_record();
}

void exception::release_record() noexcept {
  error_record* record = record_;
  if (record == nullptr || !record->drop_ref()) return;
  if (!record->handled()) {
    // Keep the record alive while the hook looks at the dying exception.
    record->revive();
    zqtc_extern::forgotten_hook().on_forgotten(*this);
    if (!record->drop_ref()) return;  // the hook kept a copy
  }
  error_record::destroy(record);
}

// ---- Accessors ----

std::int32_t exception::error_code() const noexcept {
  return record_ != nullptr ? record_->code() : code_;
}

const char* exception::file_name() const noexcept {
  return entry_ != nullptr ? entry_->file_name() : file_;
}

std::int32_t exception::line_number() const noexcept {
  return entry_ != nullptr ? entry_->line() : line_;
}

bool exception::is(const error_definition& definition) const noexcept {
  return error_code() == definition.code();
}

exception::entry_iterator exception::begin() const noexcept {
  if (record_ == nullptr) return end();
  record_->set_handled();
  return entry_iterator(record_->first_entry());
}

void exception::set_handled() const noexcept {
  if (record_ != nullptr) record_->set_handled();
}

void exception::caught() const noexcept {
  zqtc_extern::caught_hook().on_caught(*this);
  set_handled();
}

namespace {

// Writes `value` right-aligned in `width` characters at `out` (more when it
// does not fit); 0 leaves the field blank. Returns the end.
char* put_right_aligned(char* out, std::int64_t value, std::size_t width) noexcept {
  char digits[24];
  std::size_t length = 0;
  if (value != 0) {
    length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  }
  for (std::size_t i = length; i < width; ++i) *out++ = ' ';
  std::memcpy(out, digits, length);
  return out + length;
}

}  // namespace

const char* exception::what() const noexcept {
  if (record_ != nullptr) return record_->first_entry()->message_template();
  // No record: code, file and line, built without allocating.
  constexpr std::size_t kFileField = 64;
  static constexpr char kTail[] =
      "). No further info because of bad allocation in exception object.";
  thread_local char text[16 + 12 + 2 + kFileField + 1 + 12 + sizeof kTail];
  char* p = text;
  std::memcpy(p, "exception: no. ", 15);
  p = put_right_aligned(p + 15, code_, 11);
  *p++ = ' ';
  *p++ = '(';
  const char* file = file_ != nullptr ? file_ : "";
  std::size_t length = std::strlen(file);
  if (length > kFileField) {
    file += length - kFileField;
    length = kFileField;
  }
  for (std::size_t i = length; i < kFileField; ++i) *p++ = ' ';
  std::memcpy(p, file, length);
  p += length;
  *p++ = ':';
  p = put_right_aligned(p, line_, 6);
  std::memcpy(p, kTail, sizeof kTail);
  return text;
}

void exception::write_type_tag(ostream& out) const { impl::write_type_tag(out, type_index); }

// ---- Parameters and causes ----

exception& exception::operator<<(const msg_argument& argument) noexcept {
  if (record_ != nullptr) record_->add_parameter(*entry_, argument);
  return *this;
}

exception& exception::operator<<(const exception& cause) noexcept {
  if (&cause == this) return *this;
  cause.unregister();
  error_record* mine = record_;
  error_record* theirs = cause.record_;
  if (mine == nullptr || theirs == nullptr || mine == theirs) return *this;
  // Attaching a record behind one of its own causes would close a loop.
  for (const error_record* r = theirs; r != nullptr; r = r->next()) {
    if (r == mine) return *this;
  }
  if (!theirs->begin_attach()) return *this;  // already the cause of another record
  error_record* last = mine;
  for (;;) {
    error_record* next = last->next_.load(std::memory_order_acquire);
    if (next != nullptr) {
      last = next;
      continue;
    }
    if (last->next_.compare_exchange_weak(next, theirs, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      break;
    }
  }
  theirs->finish_attach(last);
  mine->clear_handled();
  return *this;
}

const char* exception::parameter_value(const char* name) const noexcept {
  if (name == nullptr || *name == '\0') return "";
  const std::size_t length = std::strlen(name);
  for (const error_record* r = record_; r != nullptr; r = r->next()) {
    r->set_handled();
    for (const error_entry* e = r->first_entry(); e != nullptr; e = e->next()) {
      for (const msg_parameter* p = e->first_parameter(); p != nullptr; p = p->next()) {
        if (p->name_length() == length && std::memcmp(p->name(), name, length) == 0) {
          return p->value();
        }
      }
    }
  }
  return "";
}

// ---- In flight ----

const exception* exception::current_in_flight() noexcept {
  const exception* head = zqtc_extern::unhandled_hook().in_flight();
  return head == untracked() ? nullptr : head;
}

const exception* exception::next_in_flight() const noexcept {
  return in_flight_link_ == untracked() ? nullptr : in_flight_link_;
}

bool exception::register_on_thread() const noexcept {
  if (in_flight_link_ != untracked()) return false;
  zqtc_extern::unhandled& hook = zqtc_extern::unhandled_hook();
  const exception* head = hook.in_flight();
  if (head == this) impl::fatal_abort(kExceptionSource, 806, "Infinite recursion on exc");
  in_flight_link_ = head;
  hook.set_in_flight(this);
  return true;
}

void exception::prepare_throw() const noexcept {
  if (register_on_thread()) zqtc_extern::unhandled_hook().on_throw(*this);
}

void exception::unregister() const noexcept {
  if (in_flight_link_ == untracked()) return;
  zqtc_extern::unhandled& hook = zqtc_extern::unhandled_hook();
  const exception* head = hook.in_flight();
  const exception* previous = nullptr;
  for (const exception* e = head; e != nullptr && e != untracked(); e = e->in_flight_link_) {
    if (e != this) {
      previous = e;
      continue;
    }
    if (previous != nullptr) {
      previous->in_flight_link_ = in_flight_link_;
    } else if (in_flight_link_ != nullptr) {
      hook.set_in_flight(in_flight_link_);
    } else {
      hook.clear_in_flight(this);
    }
    in_flight_link_ = untracked();
    return;
  }
  {
    // Not in the list: leave a trace as a forgotten exception, then report.
    const exception not_registered(kExceptionSource, 852, ERR_ZQT_NOT_REGISTERED());
    not_registered.register_on_thread();
  }
  try {
    hook.on_unhandled(*this);
  } catch (...) {
    // An exception cannot leave here.
  }
  in_flight_link_ = untracked();
}

void exception::prepare_raise() const noexcept {
  register_on_thread();
  if (record_ != nullptr) record_->clear_handled();
}

void exception::raise() const {
  prepare_raise();
  throw exception(*this);
}

// ---- Holder ----

exception_holder& exception_holder::operator=(const exception& e) noexcept {
  reset();
  ::new (static_cast<void*>(storage_)) exception(exception::share_t{}, e);
  held_ = true;
  return *this;
}

void exception_holder::reset() noexcept {
  if (!held_) return;
  held_ = false;
  object()->~exception();
}

// ---- Raise pattern ----

void raise_exception(const exception& e) {
  e.prepare_throw();
  e.raise();
  impl::throw_returned_abort();
}

void impl::throw_returned_abort() noexcept {
  fatal_abort(kExceptionSource, 247, "Throwing an exception returned, aborting");
}

}  // namespace zqtc
