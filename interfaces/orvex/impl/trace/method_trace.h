// The method trace of the connectivity library: every traced operation
// writes ">" and its Class::method name on entry, detail lines, "<=" and
// its return value, or "<" on its way out when it traced no return value.
//
//   ORVEX_METHOD_TRACE(trace, runtime, "Statement::setMaxRows");
//   trace.argument("maxrows", maxRows);
//   if (auto* out = trace.stream(TRACE_SHIFT_DEBUG, 15)) *out << "sql=" << sql << '\n';
//   ...
//   return trace.returns(ORVEX_OK);
//
// Rules this file keeps:
// * A switched-off trace costs one byte test per call: the scope tests the
//   switch of its category (TraceSwitches::METHOD_4, APPLICATION_4 for the
//   APPLICATION category) and, when it is off, neither zeroes nor fills
//   its record and touches no stream; leaving it tests one pointer.
// * Lines go straight into the calling thread's stream of the runtime's
//   trace writer, each ended by a line end and a flush, so that a line
//   reaches the writer whole and lines of different threads never mix.
// * The record belongs to one call on one thread. A call that started
//   before the settings changed keeps its settings and writer and finishes
//   its lines; one that sees the switches change may lose its exit line.
// * Nothing here raises except through a stream whose exception mask the
//   caller set.
// * Return values print through printTraceValue (below): code elsewhere
//   adds an overload for its own result types, and traceReturnValue and
//   MethodTraceScope::returns take them as they take the built-in ones.
// * An argument line is "name=value" in the DEBUG category at level 15;
//   an untraced call pays one pointer test for it. No secret (a password,
//   a key, a token) goes into one.
#pragma once

#include <cstdint>
#include <type_traits>

#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

// The record of one traced call; all zero means not traced. Plain data so
// that an untraced call leaves it untouched.
struct MethodTrace {
  // Non-null while the trace of the call is active: the calling thread's
  // copy of the settings, as the runtime handed it out.
  const TraceSettings* owner;
  TraceContext* writer;   // supplies the thread's stream
  TraceRuntime* runtime;  // where the level word is read
  std::uint8_t returnTraced;

  // The stream for a detail line of `category` (a TRACE_SHIFT_...) at
  // `level`, or null: null without a record or a runtime, when the
  // runtime's level word holds less than `level` for the category, and
  // without a writer (the record's, else the runtime's).
  static zqtc::ostream* getStream(const MethodTrace* record, std::uint32_t category,
                                  std::uint32_t level) noexcept;
  // The end of every traced call, also on the exceptional way out;
  // `record` is null when the call opened no trace. traceMethodExit.
  static void leave(MethodTrace* record) noexcept;
};

// Opens the trace of one call: asks `runtime` for its settings (none while
// the level word is 0: the record stays untouched and inactive), stores
// settings, runtime and writer, and writes ">", `name` and a line end into
// the writer's stream for `category`, flushed. The caller has tested the
// switch of the category. A null runtime opens nothing.
void traceMethodEnter(TraceRuntime* runtime, MethodTrace& record, const char* name,
                      std::uint32_t category) noexcept;

// Writes "<" and a line end into the stream of category 0 when `record` is
// active, has a writer, traced no return value, and switch METHOD_4 or
// APPLICATION_4 is on.
void traceMethodExit(MethodTrace& record) noexcept;

namespace internal {
// For an active record whose runtime traces the DEBUG category at level
// 15: the stream with `name` and "=" written, else null.
zqtc::ostream* beginArgumentLine(MethodTrace* record, const char* name) noexcept;
// Ends an argument or a return line: a line end and a flush.
void endTraceLine(zqtc::ostream& out) noexcept;
// The argument line of a value of a built-in kind: numbers in decimal, a
// bool as 1 or 0, an address as the stream prints it, a text (zero
// terminated, null printed as nothing) as it stands.
void traceArgument(MethodTrace* record, const char* name, std::int32_t value) noexcept;
void traceArgument(MethodTrace* record, const char* name, std::uint32_t value) noexcept;
void traceArgument(MethodTrace* record, const char* name, std::int64_t value) noexcept;
void traceArgument(MethodTrace* record, const char* name, std::uint64_t value) noexcept;
void traceArgument(MethodTrace* record, const char* name, bool value) noexcept;
void traceArgument(MethodTrace* record, const char* name, const void* value) noexcept;
void traceArgument(MethodTrace* record, const char* name, const char* value) noexcept;
// The detail line `text` when the record's runtime traces the DEBUG
// category at level 15.
void traceDetailLine(MethodTrace* record, const char* text) noexcept;

// For an active record: marks the return as traced and gives the stream
// for "<=" when METHOD_4 is on and the category is traced at level 4
// ("<=" already written), else null. Null for a null or inactive record.
zqtc::ostream* beginReturnLine(MethodTrace* record, std::uint32_t category) noexcept;
}  // namespace internal

namespace internal {
// The runtime `runtime` names: itself, or what it gives when called.
template <class Runtime>
TraceRuntime* traceRuntimeOf(Runtime&& runtime) noexcept {
  if constexpr (std::is_invocable_v<Runtime&>) {
    return runtime();
  } else {
    return runtime;
  }
}
}  // namespace internal

// ---- Printing return values ----

// ORVEX_Retcode by name ("ORVEX_OK"; any other value "INVALID(n)").
void printTraceValue(zqtc::ostream& out, ORVEX_Retcode value);
void printTraceValue(zqtc::ostream& out, std::int32_t value);
void printTraceValue(zqtc::ostream& out, std::uint32_t value);
void printTraceValue(zqtc::ostream& out, std::int64_t value);
// "true" or "false".
void printTraceValue(zqtc::ostream& out, bool value);
// An address (a returned pointer), as the stream prints it.
void printTraceValue(zqtc::ostream& out, const void* value);

// Writes "<=" and `value` (printTraceValue), a line end and a flush, when
// the active record's call is traced at level 4 of `category`; marks the
// return as traced whenever the record is active. Returns `value`
// unchanged, so that a call site can return what it traced.
template <class T>
const T& traceReturnValue(const T& value, MethodTrace* record, std::uint32_t category) noexcept {
  if (zqtc::ostream* out = internal::beginReturnLine(record, category)) {
    try {
      printTraceValue(*out, value);
    } catch (...) {
    }
    internal::endTraceLine(*out);
  }
  return value;
}

// The scope of one traced call: opens the trace when the switch of its
// category is on and closes it on every way out.
class MethodTraceScope {
 public:
  // `name` ("Class::method") must outlive the scope; `category` is
  // TRACE_SHIFT_METHOD or TRACE_SHIFT_APPLICATION. Always inlined, so that
  // no caller pays a call for the switched-off test.
  [[gnu::always_inline]] MethodTraceScope(TraceRuntime* runtime, const char* name,
                                          std::uint32_t category = TRACE_SHIFT_METHOD) noexcept
      : active_(__builtin_expect(TraceSwitches::isOn(TraceSwitches::methodSwitchFor(category)), 0)
                    ? open(record_, category_ = category, runtime, name)
                    : nullptr) {}
  // The same with the runtime looked up by `runtimeOf` (a callable giving
  // the TraceRuntime*) only when the switch is on, so that a switched-off
  // trace stays one byte test also where finding the runtime takes calls.
  template <class RuntimeOf,
            std::enable_if_t<std::is_invocable_r_v<TraceRuntime*, RuntimeOf&>, int> = 0>
  [[gnu::always_inline]] MethodTraceScope(RuntimeOf&& runtimeOf, const char* name,
                                          std::uint32_t category = TRACE_SHIFT_METHOD) noexcept
      : active_(__builtin_expect(TraceSwitches::isOn(TraceSwitches::methodSwitchFor(category)), 0)
                    ? open(record_, category_ = category, runtimeOf(), name)
                    : nullptr) {}
  ~MethodTraceScope() {
    if (active_ != nullptr) MethodTrace::leave(active_);
  }
  MethodTraceScope(const MethodTraceScope&) = delete;
  MethodTraceScope& operator=(const MethodTraceScope&) = delete;

  // The record while the call is traced, else null.
  MethodTrace* record() noexcept { return active_; }
  // MethodTrace::getStream of the record.
  zqtc::ostream* stream(std::uint32_t category, std::uint32_t level) const noexcept {
    return active_ == nullptr ? nullptr : MethodTrace::getStream(active_, category, level);
  }
  // The argument line `name`, "=" and `value` while the call is traced and
  // the DEBUG category is at level 15. `value` is a number, a bool, an
  // address or a text (internal::traceArgument), or a callable that
  // writes the value into the stream it is given (for ids, names and
  // other values with printers of their own; called only when the line is
  // written). `name` is the argument's name as the trace shows it.
  template <class T>
  void argument(const char* name, const T& value) const noexcept {
    if (__builtin_expect(active_ != nullptr, 0)) writeArgument(active_, name, value);
  }
  // The detail line `text` (DEBUG category at level 15) while the call is
  // traced.
  void line(const char* text) const noexcept {
    if (__builtin_expect(active_ != nullptr, 0)) internal::traceDetailLine(active_, text);
  }
  // traceReturnValue in the scope's category.
  template <class T>
  const T& returns(const T& value) noexcept {
    if (active_ == nullptr) return value;
    return traceReturnValue(value, active_, category_);
  }

 private:
  template <class T>
  static void writeArgument(MethodTrace* record, const char* name, const T& value) noexcept {
    if constexpr (std::is_invocable_v<const T&, zqtc::ostream&>) {
      if (zqtc::ostream* out = internal::beginArgumentLine(record, name)) {
        try {
          value(*out);
        } catch (...) {
        }
        internal::endTraceLine(*out);
      }
    } else {
      internal::traceArgument(record, name, value);
    }
  }
  // Zeroes `record`, enters it and returns it (out of line, and without
  // the scope itself, so that the switched-off path stays one byte test).
  static MethodTrace* open(MethodTrace& record, std::uint32_t category, TraceRuntime* runtime,
                           const char* name) noexcept;

  MethodTrace* active_;     // &record_ once opened, else null
  std::uint32_t category_;  // set once opened
  MethodTrace record_;      // not initialised unless opened
};

}  // namespace ORVEX

// Declares the scope `var` of the traced operation `name` on `runtime`:
// ORVEX_METHOD_TRACE for the method-call category, and
// ORVEX_APPLICATION_TRACE for operations of the APPLICATION category. The
// expression `runtime` (a TraceRuntime*, or a callable giving one) is
// evaluated only when the switch is on.
#define ORVEX_METHOD_TRACE(var, runtime, name)                                                \
  ::ORVEX::MethodTraceScope var(                                                              \
      [&]() -> ::ORVEX::TraceRuntime* { return ::ORVEX::internal::traceRuntimeOf(runtime); }, \
      (name), ::ORVEX::TRACE_SHIFT_METHOD)
#define ORVEX_APPLICATION_TRACE(var, runtime, name)                                           \
  ::ORVEX::MethodTraceScope var(                                                              \
      [&]() -> ::ORVEX::TraceRuntime* { return ::ORVEX::internal::traceRuntimeOf(runtime); }, \
      (name), ::ORVEX::TRACE_SHIFT_APPLICATION)
