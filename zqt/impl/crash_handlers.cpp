// The default crash handlers, the hook accessors, the fatal-abort entry
// points and the critical scope.
#include "zqt/base/crash_handlers.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/process.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/std_streambuf.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc_extern {

// ---- Default hook operations ----

bool unhandled::continue_after_unhandled() { return false; }
void unhandled::on_throw(const zqtc::exception&) {}
void unhandled::set_in_flight(const zqtc::exception*) {}
void unhandled::clear_in_flight(const zqtc::exception*) {}
const zqtc::exception* unhandled::in_flight() { return untracked_in_flight(); }

namespace {

// Writes the abort line on zqtc::cerr, flushed twice; when the stream cannot
// be built or does not take the line, straight to the standard error device,
// so that the line is never lost.
void write_abort_line(const char* text, std::size_t length) noexcept {
  if (zqtc::ostream* err = zqtc::impl::standard_error_if_available(); err != nullptr) {
    try {
      err->clear();  // an earlier failure of the stream must not swallow the line
      err->write(text, static_cast<zqtc::streamsize>(length));
      err->flush();
      err->flush();
      if (err->good()) return;
    } catch (...) {
      // The device below is the last resort.
    }
  }
  platform::write_stderr(text, length);
}

}  // namespace

void ZqtCrashHandlers::abort(const char* file, std::int32_t line, const char* text) {
  // The whole line goes out in one write, so that lines of threads that
  // abort at the same time do not interleave.
  if (file == nullptr) file = "";
  if (text == nullptr) text = "";
  const std::size_t file_length = std::strlen(file);
  const std::size_t text_length = std::strlen(text);
  char number[16];
  const std::size_t number_length =
      static_cast<std::size_t>(std::to_chars(number, number + sizeof number, line).ptr - number);
  const std::size_t total = 6 + file_length + 1 + number_length + 3 + text_length + 1;

  char local[1024];
  char* line_text = total <= sizeof local ? local : static_cast<char*>(std::malloc(total));
  if (line_text == nullptr) {
    // No memory for the line: write it in pieces rather than not at all,
    // holding the standard-error lock so that other threads stay out of it.
    const zqtc::impl::standard_error_lock hold;
    write_abort_line("ABORT[", 6);
    write_abort_line(file, file_length);
    write_abort_line(":", 1);
    write_abort_line(number, number_length);
    write_abort_line("]: ", 3);
    write_abort_line(text, text_length);
    write_abort_line("\n", 1);
  } else {
    char* p = line_text;
    auto put = [&p](const char* s, std::size_t n) {
      std::memcpy(p, s, n);
      p += n;
    };
    put("ABORT[", 6);
    put(file, file_length);
    put(":", 1);
    put(number, number_length);
    put("]: ", 3);
    put(text, text_length);
    put("\n", 1);
    write_abort_line(line_text, total);
  }
  platform::abort_process();
}

// ---- Accessors ----

ZqtCrashHandlers& crash_handlers() noexcept {
  static zqtc::impl::never_destroyed<ZqtCrashHandlers> handlers;
  return handlers.get();
}

namespace {

// The replaced hooks; null stands for the default handlers.
struct hook_slots {
  std::atomic<unhandled*> unhandled_hook{nullptr};
  std::atomic<stacktrace*> stacktrace_hook{nullptr};
  std::atomic<out_of_memory*> out_of_memory_hook{nullptr};
  std::atomic<forgotten*> forgotten_hook{nullptr};
  std::atomic<caught*> caught_hook{nullptr};
};
hook_slots g_hooks;

template <class Hook>
Hook& hook_or_default(const std::atomic<Hook*>& slot) noexcept {
  Hook* hook = slot.load(std::memory_order_acquire);
  if (hook != nullptr) return *hook;
  return crash_handlers();
}

}  // namespace

unhandled& unhandled_hook() noexcept { return hook_or_default(g_hooks.unhandled_hook); }
stacktrace& stacktrace_hook() noexcept { return hook_or_default(g_hooks.stacktrace_hook); }
out_of_memory& out_of_memory_hook() noexcept { return hook_or_default(g_hooks.out_of_memory_hook); }
forgotten& forgotten_hook() noexcept { return hook_or_default(g_hooks.forgotten_hook); }
caught& caught_hook() noexcept { return hook_or_default(g_hooks.caught_hook); }

hook_set replace_hooks(const hook_set& hooks) noexcept {
  hook_set previous;
  previous.unhandled = g_hooks.unhandled_hook.exchange(hooks.unhandled);
  previous.stacktrace = g_hooks.stacktrace_hook.exchange(hooks.stacktrace);
  previous.out_of_memory = g_hooks.out_of_memory_hook.exchange(hooks.out_of_memory);
  previous.forgotten = g_hooks.forgotten_hook.exchange(hooks.forgotten);
  previous.caught = g_hooks.caught_hook.exchange(hooks.caught);
  return previous;
}

}  // namespace zqtc_extern

namespace zqtc {

namespace impl {

void fatal_abort(const char* file, std::int32_t line, const char* text) noexcept {
  zqtc_extern::unhandled_hook().abort(file, line, text);
  platform::abort_process();  // a replaced hook returned
}

void fatal_abort_code(const char* file, std::int32_t line, const char* text,
                      std::int64_t code) noexcept {
  constexpr std::size_t kMaxText = 256;
  char message[kMaxText + 4 + 16 + 1];
  if (text == nullptr) text = "UNKNOWN ERROR";
  const std::size_t length = strnlen(text, kMaxText);
  std::memcpy(message, text, length);
  std::memcpy(message + length, ": 0x", 4);
  char* end = std::to_chars(message + length + 4, message + sizeof message - 1,
                            static_cast<std::uint64_t>(code), 16)
                  .ptr;
  *end = '\0';
  fatal_abort(file, line, message);
}

void report_unhandled(const exception& e) {
  zqtc_extern::unhandled& hook = zqtc_extern::unhandled_hook();
  if (hook.continue_after_unhandled()) {
    hook.on_unhandled(e);
    return;
  }
  try {
    hook.on_unhandled(e);
  } catch (...) {
    // The process ends below whatever the hook raised.
  }
  if (const error_record* record = e.record(); record != nullptr) {
    const error_entry* entry = record->first_entry();
    fatal_abort_code(entry->file_name(), entry->line(), entry->message_template(), e.error_code());
  }
  fatal_abort_code(e.file_name(), e.line_number(), nullptr, e.error_code());
}

}  // namespace impl

// ---- Critical scope ----

bool uncaught_exception() noexcept { return std::uncaught_exceptions() > 0; }

namespace {

const exception* in_flight_or_marker() {
  const exception* current = zqtc_extern::unhandled_hook().in_flight();
  return current != nullptr ? current : zqtc_extern::untracked_in_flight();
}

void report_in_flight(const exception* current) {
  if (current != zqtc_extern::untracked_in_flight() && current != nullptr) {
    impl::report_unhandled(*current);
    return;
  }
  const exception unknown("zqt/impl/exception", 48, ERR_ZQT_UNHANDLED_EXC());
  unknown.set_handled();
  impl::report_unhandled(unknown);
}

}  // namespace

critical_scope::critical_scope() noexcept
    : at_entry_(uncaught_exception() ? in_flight_or_marker() : nullptr) {}

critical_scope::~critical_scope() {
  if (!uncaught_exception()) return;
  const exception* current = in_flight_or_marker();
  if (current == at_entry_) return;  // the exception began before the scope
  report_in_flight(current);
}

void critical_scope::check(bool force) const {
  const bool unwinding = uncaught_exception();
  if (!force && !unwinding) return;
  const exception* current = zqtc_extern::unhandled_hook().in_flight();
  if (current != nullptr && current != zqtc_extern::untracked_in_flight()) {
    impl::report_unhandled(*current);
  } else if (unwinding) {
    report_in_flight(nullptr);
  }
}

}  // namespace zqtc
