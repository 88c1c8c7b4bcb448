// The developer trace of the secure store's runtime (DpTrc): formatted
// messages written line by line to a stream (standard error by default),
// optionally preceded by a time-stamp line and a thread prefix; error and
// warning lines with a fixed prefix and a source location.
//
// Rules this file keeps:
// * Every trace call runs under the trace mutex (a recursive ThrRecMtx
//   tagged "dptrace", made on first use), so that lines of different
//   threads never interleave and a trace call made from inside one does not
//   deadlock. Callers bracket each call with DpTrcLock and DpTrcUnlock and
//   set the location before DpTrcError and DpTrcWarning.
// * The settings start at the values below and nothing of the system
//   changes them; the setters exist for tests and diagnosis. Callers test
//   DpTrcLevel() before tracing (the level is 0 at start: nothing is
//   written).
// * Output is flushed after each call unless an output hook takes it; write
//   errors of the stream are not checked. Messages longer than the buffer
//   are cut and followed by a truncation warning.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/time_conversion.h"

// A place trace text goes. Standard error is one (DpTrcStandardError); a
// test supplies its own.
struct DpTrcStream {
  void (*write)(DpTrcStream* self, const char* text, std::size_t length);
  void (*flush)(DpTrcStream* self);
  // The size of what the stream has written (for the maximum file size),
  // -1 when unknown.
  std::int64_t (*size)(DpTrcStream* self);
};
DpTrcStream* DpTrcStandardError() noexcept;

// One entry of the component table.
struct DpTrcComponent {
  char tag;
  std::int32_t level;
  std::int32_t indent;
};

// A trace handle: null (standard error), the address of a component of the
// table (DpTrcAddComponent; the stream is the calling thread's current
// trace stream, or the default trace stream), or any other value, which is
// a DpTrcStream.
using DpTrcHandle = const void*;

// Encodings of DpTrc and DpTrcLocated; the flags.
inline constexpr std::int32_t DPTRC_ENCODING_1BYTE = 1;
inline constexpr std::int32_t DPTRC_ENCODING_UNICODE = 2;
inline constexpr std::int32_t DPTRC_FLAG_TIME_STAMP = 1;
inline constexpr std::int32_t DPTRC_FLAG_THREAD_PREFIX = 2;
inline constexpr std::int32_t DPTRC_FLAG_WARNING = 4;

inline constexpr std::size_t DPTRC_BUFFER_SIZE = 8192;

// ---- Settings ----

std::int32_t DpTrcLevel() noexcept;  // developer trace level, 0 at start
void DpTrcSetLevel(std::int32_t level) noexcept;
std::int32_t DpTrcMessageLevel() noexcept;  // 2 at start
void DpTrcSetMessageLevel(std::int32_t level) noexcept;
// 1 at start: one asctime stamp a second; m > 1: stamps with milliseconds,
// at most one per max(1,000,000 / m, 100,000) microseconds; 0 or less: none.
void DpTrcSetTimeStampMode(std::int32_t mode) noexcept;
void DpTrcSetMaxFileSize(std::int32_t bytes) noexcept;  // -1 (off) at start
void DpTrcSetDefaultStream(DpTrcStream* stream) noexcept;
// Sets the calling thread's current trace stream (component handles).
void DpTrcSetThreadStream(DpTrcStream* stream) noexcept;
using DpTrcOutputHook = void (*)(const char* text, std::size_t length, void* context);
void DpTrcSetOutputHook(DpTrcOutputHook hook, void* context) noexcept;
using DpTrcSizeExceededHook = void (*)(DpTrcHandle handle, std::int64_t size);
void DpTrcSetSizeExceededHook(DpTrcSizeExceededHook hook) noexcept;
// Writes context text into `buffer` of `size` bytes; 0 on success.
using DpTrcContextInfoHook = std::int32_t (*)(char* buffer, std::size_t size);
void DpTrcSetContextInfoHook(DpTrcContextInfoHook hook) noexcept;
using DpTrcWatchCallback = void (*)(DpTrcHandle handle, const char* pattern);
// Adds a watch-list entry (the pattern is copied); false when the list is
// full (16 entries).
bool DpTrcAddWatch(const char* pattern, DpTrcWatchCallback callback) noexcept;
// Adds a component (tag, level, indent) and returns its handle; null when
// the table (1999 usable entries) is full.
DpTrcHandle DpTrcAddComponent(char tag, std::int32_t level, std::int32_t indent) noexcept;
// Puts every setting, the component table and the watch list back to their
// values at start (for tests).
void DpTrcResetSettings() noexcept;

// ---- Tracing ----

void DpTrc(DpTrcHandle handle, std::int32_t encoding, std::int32_t flags, const char* format,
           std::va_list arguments) noexcept __attribute__((format(printf, 4, 0)));
void DpTrcLocated(DpTrcHandle handle, std::int32_t encoding, std::int32_t flags, const char* format,
                  std::va_list arguments) noexcept __attribute__((format(printf, 4, 0)));
void DpTrcPrint(DpTrcHandle handle, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));
void DpTrcError(DpTrcHandle handle, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));
void DpTrcWarning(DpTrcHandle handle, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));

// Stores the location of the next located line: the base name of `file`
// (after the last '/' or backslash) padded or cut to 12 characters, then
// the line number.
void DpTrcSetLocation(const char* file, std::int32_t line) noexcept;
void DpTrcLock() noexcept;
void DpTrcUnlock() noexcept;
// Writes a time-stamp line when one is due.
void DpTrcTimeStamp(DpTrcHandle handle, std::int32_t flags) noexcept;
// "[Thr <id>] " for the calling thread ("???" for the id -1) into `buffer`
// of `room` bytes; its length, 0 when it does not fit.
std::int32_t DpTrcThreadPrefix(char* buffer, std::size_t room) noexcept;

// The per-thread administration block.
struct CTrcThreadAdministration {
  DpTrcStream* stream;           // the thread's current trace stream, or null
  std::int64_t lastStampSecond;  // -1 while none
  std::int64_t lastStampMicros;  // -1 while none
  std::int64_t lastSizeCheck;    // seconds, -1 while none
  std::int64_t reserved;
};
static_assert(sizeof(CTrcThreadAdministration) == 40);
// The calling thread's block, created on first use; null when memory is
// short ("CTrcIGetThrAdm: ThrKeyVarGet failed" is then traced).
CTrcThreadAdministration* CTrcIGetThrAdm() noexcept;
void CTrcFreeThrAdm(void* block) noexcept;
// The stream of `handle` (see DpTrcHandle); `*block` receives the calling
// thread's block for a component handle, else null.
DpTrcStream* DpTrcResolveHandle(DpTrcHandle handle, CTrcThreadAdministration** block) noexcept;

// 1 when `pattern` matches in `text`: '?' one character, '*' any run, a
// backslash makes the next character literal; case-sensitive. A pattern
// beginning with '*' or '?' is matched from the start of the text, any
// other at every position of its first character; the text need not end
// with the match; an empty pattern never matches.
std::int32_t DpTrcMatch(const char* text, const char* pattern) noexcept;

// ---- Helpers ----

// The 26-byte asctime text of `time` ("Sun Sep 16 01:03:52 1973\n") in
// `buffer`; null when a field is out of range.
char* ThrAscTime(const platform::broken_down_time* time, char* buffer) noexcept;
// Copies `source` with NUL: 0, or 34 (ERANGE) with an empty destination
// when it does not fit.
std::int32_t strCopyBounded(char* destination, std::size_t size, const char* source) noexcept;
// The formatted length, or -1 (the buffer then ends in NUL) when the size
// is 0 or the text does not fit.
std::int32_t strPrintBounded(char* buffer, std::size_t size, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
// Writes `length` bytes of `text` and a newline to standard error.
void printLineToStderr(const char* text, std::size_t length) noexcept;
