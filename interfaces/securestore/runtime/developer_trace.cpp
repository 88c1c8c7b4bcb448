#include "interfaces/securestore/runtime/developer_trace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/securestore/runtime/clocks.h"
#include "interfaces/securestore/runtime/runtime_threads.h"
#include "platform/process.h"

namespace {

constexpr char kErrorPrefix[] = "*** ERROR => ";
constexpr char kWarningPrefix[] = "*** WARNING => ";
constexpr std::size_t kComponentCount = 2000;
constexpr std::size_t kWatchCount = 16;
constexpr std::size_t kMaxFormatLength = 1024;
constexpr std::size_t kContextSize = 511;

void standardErrorWrite(DpTrcStream*, const char* text, std::size_t length) {
  platform::write_stderr(text, length);
}
void noFlush(DpTrcStream*) {}
std::int64_t unknownSize(DpTrcStream*) { return -1; }
DpTrcStream g_standardError{&standardErrorWrite, &noFlush, &unknownSize};

struct Watch {
  char pattern[256];
  DpTrcWatchCallback callback;
};

struct Settings {
  std::int32_t level = 0;
  std::int32_t messageLevel = 2;
  std::int32_t timeStampMode = 1;
  std::int32_t maxFileSize = -1;
  DpTrcStream* defaultStream = nullptr;
  DpTrcOutputHook outputHook = nullptr;
  void* outputHookContext = nullptr;
  DpTrcSizeExceededHook sizeHook = nullptr;
  DpTrcContextInfoHook contextHook = nullptr;
  Watch watches[kWatchCount] = {};
  std::size_t watchCount = 0;
  DpTrcComponent components[kComponentCount] = {};
  std::size_t nextComponent = 1;  // entry 0 is reserved
};
Settings g_settings;

// The state of the writer, guarded by the trace mutex.
char g_buffer[DPTRC_BUFFER_SIZE + 1];
char g_formatBuffer[DPTRC_BUFFER_SIZE + 1];
bool g_atLineStart = true;
char g_lastTag = '\0';
char g_location[32] = "";
std::int64_t g_lastStampSecond = -1;  // for handles that are no component
std::int64_t g_lastStampMicros = -1;
std::int64_t g_lastSizeCheck = -1;

ThrRecMtx g_traceMutex;
std::atomic<bool> g_traceMutexReady{false};
ThrCriticalSection g_traceMutexInit = THR_CRITICAL_SECTION_INIT;
std::atomic<std::int32_t> g_nesting{0};
ThrKey g_adminKey = -1;

const DpTrcComponent* componentOf(DpTrcHandle handle) noexcept {
  const auto* candidate = static_cast<const DpTrcComponent*>(handle);
  if (candidate >= &g_settings.components[1] &&
      candidate < &g_settings.components[g_settings.nextComponent]) {
    return candidate;
  }
  return nullptr;
}

// Appends to the output buffer without passing its end; false when cut.
struct Output {
  std::size_t length = 0;
  bool truncated = false;
  void append(const char* text, std::size_t size) noexcept {
    const std::size_t room = DPTRC_BUFFER_SIZE - length;
    if (size > room) {
      size = room;
      truncated = true;
    }
    std::memcpy(g_buffer + length, text, size);
    length += size;
    g_buffer[length] = '\0';
  }
  void append(const char* text) noexcept { append(text, std::strlen(text)); }
};

void emit(DpTrcStream* stream, const char* text, std::size_t length) noexcept {
  if (length == 0) return;
  if (g_settings.outputHook != nullptr) {
    g_settings.outputHook(text, length, g_settings.outputHookContext);
  } else {
    stream->write(stream, text, length);
  }
}

void flush(DpTrcStream* stream) noexcept {
  if (g_settings.outputHook == nullptr) stream->flush(stream);
}

void emitFormatted(DpTrcStream* stream, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));
void emitFormatted(DpTrcStream* stream, const char* format, ...) noexcept {
  char text[512];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length > 0) {
    emit(stream, text,
         static_cast<std::size_t>(length) < sizeof text ? static_cast<std::size_t>(length)
                                                        : sizeof text - 1);
  }
}

// The tag prefix of a component: the tag, two blanks and 2 × indent blanks
// (at most `maxIndent`).
void tagPrefix(const DpTrcComponent* component, char* prefix, std::size_t maxIndent) noexcept {
  std::size_t at = 0;
  prefix[at++] = component->tag;
  prefix[at++] = ' ';
  prefix[at++] = ' ';
  std::size_t blanks = component->indent > 0 ? 2 * static_cast<std::size_t>(component->indent) : 0;
  if (blanks > maxIndent) blanks = maxIndent;
  std::memset(prefix + at, ' ', blanks);
  prefix[at + blanks] = '\0';
}

// Formats the message into `out`; false after a formatting error, which is
// then reported.
bool formatMessage(Output& out, DpTrcStream* stream, std::int32_t encoding, const char* format,
                   std::va_list arguments, std::int32_t line) noexcept
    __attribute__((format(printf, 4, 0)));
bool formatMessage(Output& out, DpTrcStream* stream, std::int32_t encoding, const char* format,
                   std::va_list arguments, std::int32_t line) noexcept {
  if (encoding != DPTRC_ENCODING_1BYTE && encoding != DPTRC_ENCODING_UNICODE) {
    emitFormatted(stream, "*** ERROR => Illegal encoding(%d) for Trace [%s %d]\n", encoding,
                  "dptrace", line);
    return false;
  }
  const std::size_t room = DPTRC_BUFFER_SIZE - out.length;
  char* target = encoding == DPTRC_ENCODING_UNICODE ? g_buffer + out.length : g_formatBuffer;
  errno = 0;
  const int length = std::vsnprintf(target, room + 1, format, arguments);
  if (length < 0) {
    emitFormatted(stream,
                  encoding == DPTRC_ENCODING_UNICODE
                      ? "*** ERROR => vsnprintfU err, errno=%d [%s %d]\n"
                      : "*** ERROR => vsnprintf err, errno=%d [%s %d]\n",
                  errno, "dptrace", line);
    return false;
  }
  std::size_t produced = static_cast<std::size_t>(length);
  if (produced > room) {
    produced = room;
    out.truncated = true;
  }
  if (encoding == DPTRC_ENCODING_1BYTE)
    std::memcpy(g_buffer + out.length, g_formatBuffer, produced);
  out.length += produced;
  g_buffer[out.length] = '\0';
  return true;
}

void afterWrite(DpTrcHandle handle, DpTrcStream* stream, const Output& out,
                CTrcThreadAdministration* block) noexcept {
  if (out.truncated) emitFormatted(stream, "\n%sdata was truncated\n", kWarningPrefix);
  flush(stream);
  for (std::size_t i = 0; i < g_settings.watchCount; ++i) {
    if (DpTrcMatch(g_buffer, g_settings.watches[i].pattern) != 0) {
      emitFormatted(stream, "\nDpTrc: found match for pattern >%s< in output\n",
                    g_settings.watches[i].pattern);
      if (g_settings.watches[i].callback != nullptr) {
        g_settings.watches[i].callback(handle, g_settings.watches[i].pattern);
      }
    }
  }
  if (g_settings.maxFileSize >= 0 && g_settings.outputHook == nullptr) {
    std::int64_t seconds = 0, micros = 0;
    timeOfDay(&seconds, &micros);
    std::int64_t& lastCheck = block != nullptr ? block->lastSizeCheck : g_lastSizeCheck;
    if (lastCheck < 0 || seconds - lastCheck >= 10) {
      lastCheck = seconds;
      const std::int64_t size = stream->size(stream);
      if (size > g_settings.maxFileSize) {
        emitFormatted(stream, "\nDpTrc: maximum file size reached: %d\n",
                      static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
        if (g_settings.sizeHook != nullptr) g_settings.sizeHook(handle, size);
      }
    }
  }
}

// Writes the buffer; with a prefix, each line after the first starts with
// it again. A newline followed only by a carriage return ends the text.
void writeLines(DpTrcStream* stream, const char* text, std::size_t length,
                const char* prefix) noexcept {
  if (prefix[0] == '\0') {
    emit(stream, text, length);
    return;
  }
  std::size_t start = 0;
  while (start < length) {
    const char* newline = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
    if (newline == nullptr) {
      emit(stream, text + start, length - start);
      return;
    }
    const std::size_t end = static_cast<std::size_t>(newline - text) + 1;
    emit(stream, text + start, end - start);
    start = end;
    const bool last = start == length || (start + 1 == length && text[start] == '\r');
    if (last) {
      emit(stream, text + start, length - start);
      return;
    }
    emit(stream, prefix, std::strlen(prefix));
  }
}

// With DPTRC_FLAG_THREAD_PREFIX in `flags`: the calling thread's prefix
// into `out`, and onto the line prefix `prefix` (`size` bytes) that
// writeLines puts before each further line.
void addThreadPrefix(std::int32_t flags, Output& out, char* prefix, std::size_t size) noexcept {
  if ((flags & DPTRC_FLAG_THREAD_PREFIX) == 0) return;
  char thread[64];
  DpTrcThreadPrefix(thread, sizeof thread);
  out.append(thread);
  std::strncat(prefix, thread, size - std::strlen(prefix) - 1);
}

void ensureTraceMutex() noexcept {
  if (g_traceMutexReady.load(std::memory_order_acquire)) return;
  ThrCSLock(&g_traceMutexInit);
  if (!g_traceMutexReady.load(std::memory_order_relaxed)) {
    ThrRecMtxInit(&g_traceMutex, "dptrace");
    g_traceMutexReady.store(true, std::memory_order_release);
  }
  ThrCSUnlock(&g_traceMutexInit);
}

}  // namespace

DpTrcStream* DpTrcStandardError() noexcept { return &g_standardError; }

std::int32_t DpTrcLevel() noexcept { return g_settings.level; }
void DpTrcSetLevel(std::int32_t level) noexcept { g_settings.level = level; }
std::int32_t DpTrcMessageLevel() noexcept { return g_settings.messageLevel; }
void DpTrcSetMessageLevel(std::int32_t level) noexcept { g_settings.messageLevel = level; }
void DpTrcSetTimeStampMode(std::int32_t mode) noexcept { g_settings.timeStampMode = mode; }
void DpTrcSetMaxFileSize(std::int32_t bytes) noexcept { g_settings.maxFileSize = bytes; }
void DpTrcSetDefaultStream(DpTrcStream* stream) noexcept { g_settings.defaultStream = stream; }

void DpTrcSetThreadStream(DpTrcStream* stream) noexcept {
  if (CTrcThreadAdministration* block = CTrcIGetThrAdm(); block != nullptr) block->stream = stream;
}

void DpTrcSetOutputHook(DpTrcOutputHook hook, void* context) noexcept {
  g_settings.outputHook = hook;
  g_settings.outputHookContext = context;
}
void DpTrcSetSizeExceededHook(DpTrcSizeExceededHook hook) noexcept { g_settings.sizeHook = hook; }
void DpTrcSetContextInfoHook(DpTrcContextInfoHook hook) noexcept { g_settings.contextHook = hook; }

bool DpTrcAddWatch(const char* pattern, DpTrcWatchCallback callback) noexcept {
  if (g_settings.watchCount == kWatchCount) return false;
  Watch& watch = g_settings.watches[g_settings.watchCount++];
  std::snprintf(watch.pattern, sizeof watch.pattern, "%s", pattern);
  watch.callback = callback;
  return true;
}

DpTrcHandle DpTrcAddComponent(char tag, std::int32_t level, std::int32_t indent) noexcept {
  if (g_settings.nextComponent == kComponentCount) return nullptr;
  DpTrcComponent& component = g_settings.components[g_settings.nextComponent++];
  component = {tag, level, indent};
  return &component;
}

void DpTrcResetSettings() noexcept {
  DpTrcLock();
  g_settings = Settings{};
  g_atLineStart = true;
  g_lastTag = '\0';
  g_lastStampSecond = -1;
  g_lastStampMicros = -1;
  g_lastSizeCheck = -1;
  if (CTrcThreadAdministration* block = CTrcIGetThrAdm(); block != nullptr) {
    *block = {nullptr, -1, -1, -1, 0};
  }
  DpTrcUnlock();
}

void DpTrcLock() noexcept {
  ensureTraceMutex();
  g_nesting.fetch_add(1, std::memory_order_acq_rel);
  ThrRecMtxLock(&g_traceMutex);
}

void DpTrcUnlock() noexcept {
  ThrRecMtxUnlock(&g_traceMutex);
  g_nesting.fetch_sub(1, std::memory_order_acq_rel);
}

void DpTrcSetLocation(const char* file, std::int32_t line) noexcept {
  const char* base = file != nullptr ? file : "";
  for (const char* p = base; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  std::snprintf(g_location, sizeof g_location, "%-12.12s%d", base, line);
}

CTrcThreadAdministration* CTrcIGetThrAdm() noexcept {
  if (g_adminKey == -1) ThrKeyCreate(&g_adminKey, &CTrcFreeThrAdm);
  auto* block = static_cast<CTrcThreadAdministration*>(ThrKeyVarGet(&g_adminKey));
  if (block != nullptr) return block;
  block = static_cast<CTrcThreadAdministration*>(std::calloc(1, sizeof(CTrcThreadAdministration)));
  if (block == nullptr || ThrKeyVarSet(&g_adminKey, block) != THR_OK) {
    std::free(block);
    static constexpr char kMessage[] = "CTrcIGetThrAdm: ThrKeyVarGet failed\n";
    emit(g_settings.defaultStream != nullptr ? g_settings.defaultStream : &g_standardError,
         kMessage, sizeof kMessage - 1);
    return nullptr;
  }
  *block = {nullptr, -1, -1, -1, 0};
  return block;
}

void CTrcFreeThrAdm(void* block) noexcept { std::free(block); }

DpTrcStream* DpTrcResolveHandle(DpTrcHandle handle, CTrcThreadAdministration** block) noexcept {
  *block = nullptr;
  if (handle == nullptr) return &g_standardError;
  if (componentOf(handle) != nullptr) {
    *block = CTrcIGetThrAdm();
    if (*block != nullptr && (*block)->stream != nullptr) return (*block)->stream;
    return g_settings.defaultStream != nullptr ? g_settings.defaultStream : &g_standardError;
  }
  return static_cast<DpTrcStream*>(const_cast<void*>(handle));
}

std::int32_t DpTrcThreadPrefix(char* buffer, std::size_t room) noexcept {
  const ThrId id = ThrGetCurrentId();
  char digits[16];
  if (id == -1) {
    std::snprintf(digits, sizeof digits, "???");
  } else {
    ThrIdToText(digits, id);
  }
  // The id right-aligned in at least two places.
  const int length = std::snprintf(buffer, room, "[Thr %2s] ", digits);
  if (length < 0 || static_cast<std::size_t>(length) >= room) {
    if (room > 0) buffer[0] = '\0';
    return 0;
  }
  return length;
}

void DpTrcTimeStamp(DpTrcHandle handle, std::int32_t flags) noexcept {
  const int savedErrno = errno;
  const DpTrcComponent* component = componentOf(handle);
  if (component != nullptr && component->level <= 0) return;
  const std::int32_t mode = g_settings.timeStampMode;
  if (mode <= 0) return;
  CTrcThreadAdministration* block = nullptr;
  DpTrcStream* stream = DpTrcResolveHandle(handle, &block);
  std::int64_t& lastSecond = block != nullptr ? block->lastStampSecond : g_lastStampSecond;
  std::int64_t& lastMicros = block != nullptr ? block->lastStampMicros : g_lastStampMicros;
  std::int64_t seconds = 0, micros = 0;
  timeOfDay(&seconds, &micros);
  if (mode == 1) {
    if (seconds == lastSecond) return;
    lastSecond = seconds;
  } else {
    std::int64_t interval = 1000000 / mode;
    if (interval < 100000) interval = 100000;
    const std::int64_t now = seconds * 1000000 + micros;
    if (seconds == lastSecond && now - lastMicros < interval) return;
    lastSecond = seconds;
    lastMicros = now;
  }
  static std::atomic<bool> converting{false};
  if (converting.exchange(true)) return;
  const platform::broken_down_time* local = contLocalTime(seconds);
  platform::broken_down_time copy;
  if (local != nullptr) copy = *local;
  converting.store(false);
  char line[256];
  std::size_t at = 0;
  auto add = [&](const char* text) {
    const std::size_t n = std::strlen(text);
    if (at + n < sizeof line) {
      std::memcpy(line + at, text, n);
      at += n;
    }
  };
  if (g_settings.level == 1) {
    if (component != nullptr) {
      const char tag[] = {component->tag, ' ', ' ', '\n', '\0'};
      add(tag);
    } else {
      add("\n");
    }
  }
  if (component != nullptr) {
    const char tag[] = {component->tag, ' ', '\0'};
    add(tag);
  }
  if ((flags & DPTRC_FLAG_THREAD_PREFIX) != 0) {
    char prefix[64];
    DpTrcThreadPrefix(prefix, sizeof prefix);
    add(prefix);
  }
  char text[64];
  if (mode == 1) {
    if (local != nullptr && ThrAscTime(&copy, text) != nullptr) {
      text[24] = '\0';
      add(text);
      add("\n");
    } else {
      add("ERROR IN THRASCTIME\n");
    }
  } else if (local != nullptr) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d", kDays[copy.weekday % 7],
                  kMonths[copy.month % 12], copy.day, copy.hour, copy.minute, copy.second);
    if (copy.day < 10) text[8] = ' ';
    add(text);
    std::snprintf(text, sizeof text, ":%03ld %4.4d\n", static_cast<long>(micros / 1000),
                  copy.year + 1900);
    add(text);
  }
  emit(stream, line, at);
  flush(stream);
  errno = savedErrno;
}

void DpTrc(DpTrcHandle handle, std::int32_t encoding, std::int32_t flags, const char* format,
           std::va_list arguments) noexcept {
  DpTrcLock();
  CTrcThreadAdministration* block = nullptr;
  DpTrcStream* stream = DpTrcResolveHandle(handle, &block);
  const DpTrcComponent* component = componentOf(handle);
  if (component != nullptr && component->level < g_settings.messageLevel) {
    DpTrcUnlock();
    return;
  }
  if ((flags & DPTRC_FLAG_TIME_STAMP) != 0) DpTrcTimeStamp(handle, flags);
  Output out;
  char prefix[96] = "";
  if (component != nullptr) {
    if (component->tag != g_lastTag && !g_atLineStart) out.append("\n");
    tagPrefix(component, prefix, 31);
    const bool continuesLine = component->tag == g_lastTag && !g_atLineStart;
    if (!continuesLine) out.append(prefix);
    g_lastTag = component->tag;
  }
  addThreadPrefix(flags, out, prefix, sizeof prefix);
  if (!formatMessage(out, stream, encoding, format, arguments, __LINE__)) {
    DpTrcUnlock();
    return;
  }
  writeLines(stream, g_buffer, out.length, prefix);
  if (out.length > 0) g_atLineStart = g_buffer[out.length - 1] == '\n';
  afterWrite(handle, stream, out, block);
  DpTrcUnlock();
}

void DpTrcLocated(DpTrcHandle handle, std::int32_t encoding, std::int32_t flags, const char* format,
                  std::va_list arguments) noexcept {
  DpTrcLock();
  CTrcThreadAdministration* block = nullptr;
  DpTrcStream* stream = DpTrcResolveHandle(handle, &block);
  const DpTrcComponent* component = componentOf(handle);
  if (component != nullptr && component->level < 1) {
    DpTrcUnlock();
    return;
  }
  if ((flags & DPTRC_FLAG_TIME_STAMP) != 0) DpTrcTimeStamp(handle, flags);
  Output out;
  char prefix[1024] = "";
  if (component != nullptr) {
    if (component->tag != g_lastTag && !g_atLineStart) out.append("\n");
    tagPrefix(component, prefix, sizeof prefix - 4);
    out.append(prefix);
    g_lastTag = component->tag;
  }
  addThreadPrefix(flags, out, prefix, sizeof prefix);
  out.append((flags & DPTRC_FLAG_WARNING) != 0 ? kWarningPrefix : kErrorPrefix);
  char cut[kMaxFormatLength + 1];
  const std::size_t formatLength = std::strlen(format);
  if (formatLength > kMaxFormatLength) {
    static constexpr char kTooLong[] = "*** ERROR => Dptrc fmt string truncated\n";
    emit(stream, kTooLong, sizeof kTooLong - 1);
  }
  std::size_t keep = formatLength > kMaxFormatLength ? kMaxFormatLength : formatLength;
  std::memcpy(cut, format, keep);
  if (keep > 0 && cut[keep - 1] == '\n') --keep;
  cut[keep] = '\0';
  // The caller's format, without its last newline: checked where the caller
  // passed it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const bool formatted = formatMessage(out, stream, encoding, cut, arguments, __LINE__);
#pragma GCC diagnostic pop
  if (!formatted) {
    DpTrcUnlock();
    return;
  }
  char where[64];
  std::snprintf(where, sizeof where, " [%-12.12s %.5s]\n", g_location,
                std::strlen(g_location) > 12 ? g_location + 12 : "");
  out.append(where);
  if (g_settings.contextHook != nullptr && g_nesting.load(std::memory_order_acquire) == 1) {
    char context[kContextSize + 1] = "";
    const std::int32_t rc = g_settings.contextHook(context, sizeof context);
    if (rc != 0) {
      char failed[128];
      std::snprintf(failed, sizeof failed, "\n%s contextinfo_hook_func failed %d\n", kWarningPrefix,
                    rc);
      out.append(failed);
    } else if (context[0] != '\0') {
      out.append(prefix);
      out.append(context);
      if (out.length > 0 && g_buffer[out.length - 1] != '\n') out.append("\n");
    }
  }
  emit(stream, g_buffer, out.length);
  g_atLineStart = out.length > 0 && g_buffer[out.length - 1] == '\n';
  afterWrite(handle, stream, out, block);
  DpTrcUnlock();
}

void DpTrcPrint(DpTrcHandle handle, const char* format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  DpTrc(handle, DPTRC_ENCODING_UNICODE, DPTRC_FLAG_TIME_STAMP | DPTRC_FLAG_THREAD_PREFIX, format,
        arguments);
  va_end(arguments);
}

void DpTrcError(DpTrcHandle handle, const char* format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  DpTrcLocated(handle, DPTRC_ENCODING_UNICODE, DPTRC_FLAG_TIME_STAMP | DPTRC_FLAG_THREAD_PREFIX,
               format, arguments);
  va_end(arguments);
}

void DpTrcWarning(DpTrcHandle handle, const char* format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  DpTrcLocated(handle, DPTRC_ENCODING_UNICODE,
               DPTRC_FLAG_TIME_STAMP | DPTRC_FLAG_THREAD_PREFIX | DPTRC_FLAG_WARNING, format,
               arguments);
  va_end(arguments);
}

namespace {

// Matches `pattern` at the start of `text`.
bool matchHere(const char* text, const char* pattern) noexcept {
  for (;;) {
    if (*pattern == '\0') return true;
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == '\0') return true;
      for (const char* t = text;; ++t) {
        if (matchHere(t, pattern)) return true;
        if (*t == '\0') return false;
      }
    }
    if (*text == '\0') return false;
    if (*pattern == '?') {
      ++text;
      ++pattern;
      continue;
    }
    if (*pattern == '\\' && pattern[1] != '\0') ++pattern;
    if (*pattern != *text) return false;
    ++text;
    ++pattern;
  }
}

}  // namespace

std::int32_t DpTrcMatch(const char* text, const char* pattern) noexcept {
  if (text == nullptr || pattern == nullptr || pattern[0] == '\0') return 0;
  if (pattern[0] == '*' || pattern[0] == '?') return matchHere(text, pattern) ? 1 : 0;
  std::size_t needed = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '*') ++needed;
  }
  if (std::strlen(text) < needed) return 0;
  const char first = pattern[0] == '\\' && pattern[1] != '\0' ? pattern[1] : pattern[0];
  for (const char* at = std::strchr(text, first); at != nullptr; at = std::strchr(at + 1, first)) {
    if (matchHere(at, pattern)) return 1;
  }
  return 0;
}

char* ThrAscTime(const platform::broken_down_time* time, char* buffer) noexcept {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (time == nullptr || time->weekday < 0 || time->weekday > 6 || time->month < 0 ||
      time->month > 11 || time->year < -1900 || time->year > 8099) {
    return nullptr;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[time->weekday],
                kMonths[time->month], time->day, time->hour, time->minute, time->second,
                time->year + 1900);
  std::memcpy(buffer, text, 25);
  buffer[25] = '\0';
  return buffer;
}

std::int32_t strCopyBounded(char* destination, std::size_t size, const char* source) noexcept {
  const std::size_t length = std::strlen(source);
  if (length >= size) {
    if (size > 0) destination[0] = '\0';
    return ERANGE;
  }
  std::memcpy(destination, source, length + 1);
  return 0;
}

std::int32_t strPrintBounded(char* buffer, std::size_t size, const char* format, ...) noexcept {
  if (size == 0) return -1;
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    buffer[size - 1] = '\0';
    return -1;
  }
  return length;
}

void printLineToStderr(const char* text, std::size_t length) noexcept {
  platform::write_stderr(text, length);
  platform::write_stderr("\n", 1);
}
