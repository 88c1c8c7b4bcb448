// ORVEX::TraceWriter: turns the trace lines of all threads of a process
// into one client trace, a trace file or the application's external trace
// writer. The client runtime owns exactly one writer.
//
// The writer hands every thread a stream of its own (trace_thread_stream.h),
// names and opens the file lazily, starts every file with a header and a
// banner of the active settings, marks each change of the writing thread
// ("\n--- THREAD %X ---\n"), limits the file size by starting a new file
// (the previous one survives once as the name plus ".archive"), and either
// writes each piece at once (flush mode) or collects the pieces of all
// threads in a 4096-byte line buffer. In trace-only-on-error mode the
// buffer is a ring whose content reaches the file only around listed
// errors (trace_error_mode.cpp).
//
// Rules this class keeps:
// * Every operation may be called from any thread; the state, the file and
//   the runtime's stream map are guarded by one recursive mutex. The
//   thread marker is decided under it, so each change of writer is marked
//   once, and pieces (whole lines in the normal case) never mix.
// * Lock order: the runtime's lock before the writer's mutex. The writer
//   never takes the runtime's lock: the file name comes to it by one way
//   only, pushed (setFileName by the application's trace options,
//   setSettingsFileName by the settings control); it never asks the
//   runtime for one.
// * Trace files are created owner-only (0600) as new files, never through
//   a symbolic link and never reusing a file at the path; a failure to
//   create one drops the trace silently and the next write tries again.
// * A short write is continued until the piece is whole. A piece that
//   cannot be written whole (a full disk) is dropped silently, and the file
//   is cut back to its size before the piece, so that it holds whole pieces
//   only and getFileSize() its size; a header that cannot be written whole
//   empties the file again, and the next piece tries again. Nothing here
//   raises or reports a failure.
// * Headers and banners are composed in fixed 2048-byte buffers (at most
//   2047 characters; the rest is cut), without allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "platform/file.h"
#include "zqt/base/map.h"
#include "zqt/base/string.h"

namespace ORVEX {

class TraceWriter : public TraceContext {
 public:
  // The line buffer outside error mode.
  static constexpr std::uint64_t NORMAL_BUFFER_SIZE = 4096;
  // The buffers of the header and of the settings banner.
  static constexpr std::size_t BANNER_SIZE = 2048;

  // Empty names, no file, every setting off, a line buffer of 4096 bytes;
  // strings and buffers on the runtime's allocator. `runtime` outlives the
  // writer.
  explicit TraceWriter(TraceRuntime& runtime) noexcept;
  // Ends an open dump (error mode) or writes the line buffer (unless in
  // flush mode), then closes the file. Asks the runtime for nothing but
  // its allocator.
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // ---- TraceContext ----

  TraceRuntime* getRuntime() const noexcept override { return &runtime_; }
  // getThreadStream(true).
  zqtc::ostream* getStream() noexcept override;
  zqtc::ostream* getStream(TraceLevelWord categoryMask) noexcept override;

  // The calling thread's stream from the runtime's stream map; with
  // `create` a missing one is made and entered. Null without a map, without
  // a stream (and not `create`), or when memory runs out.
  zqtc::ostream* getThreadStream(bool create) noexcept;

  // ---- Writing ----

  // One piece (at most 256 bytes) from the calling thread's stream: to the
  // external trace writer when the runtime has one (header and banner
  // first, once), else marked with the thread marker when the writing
  // thread changed and written at once (flush mode) or buffered.
  void write(const char* data, std::size_t length) noexcept;

  // Writes what is pending: in flush mode the calling thread's stream is
  // flushed (not created for it); otherwise the line buffer goes to the
  // file. Nothing in error mode.
  void flushTrace() noexcept;

  // ---- Settings ----

  // Applies `settings`: pending lines are written first (outside flush
  // mode, while the level word is not 0); level word, packet limit, flush
  // mode, trace only on error and stop on error are taken over; then the
  // settings banner is written (nothing while the new level word is 0).
  void applySettings(const TraceSettings& settings) noexcept;
  // Back to the settings after construction (limits, flush, stop on
  // error, error mode with its codes, a buffer of 4096 bytes, level word
  // 0, header pending for the external writer); file and names stay. The
  // lines in the line buffer are written first (in error mode the ring is
  // given up, as when error mode is switched off).
  void reset() noexcept;

  // The configured file name; null or empty means that the settings name
  // the file. An open file is closed (its wrap count reset) and the file of
  // the new name opened at once.
  void setFileName(const char* name) noexcept;
  // The file name the settings give (TraceSettingsSources::
  // getTraceFileName; null or empty: none, "ORVEX-%p.txt" is then used),
  // as the settings control reads it at start and at every refresh. A name
  // that differs from the one held replaces it and clears the configured
  // name (a new name from the settings overrides the application's); an
  // open file is then closed and the file of the new name opened at once,
  // as by setFileName. The same name again changes nothing.
  void setSettingsFileName(const char* name) noexcept;
  // The file size limit in bytes (0: none). A file already larger than a
  // new limit is closed; the next write archives it and starts a new one.
  void setFileSizeLimit(std::uint64_t bytes) noexcept;
  // Closes the file: size 0, opening allowed again, the wrap count reset
  // unless `keepWrapCount`.
  void closeFile(bool keepWrapCount) noexcept;

  // ---- Observers ----

  // The name of the file to write: the configured name, else the settings'
  // name ("ORVEX-%p.txt" when they give none), its first "%p" replaced by
  // the process id (empty when memory runs out).
  zqtc::string getFileName() const noexcept;
  bool isFlushMode() const noexcept;
  bool isErrorMode() const noexcept;
  bool isFileOpen() const noexcept { return fileOpen_.load(std::memory_order_acquire); }
  // Bytes written into the current file.
  std::uint64_t getFileSize() const noexcept;
  // Restarts of the file because of the size limit since it was last
  // opened fresh.
  std::uint32_t getWrapCount() const noexcept;
  // The capacity of the line buffer or ring.
  std::uint64_t getBufferSize() const noexcept;

  // Composes the settings banner of the current settings into `out` of
  // `size` bytes (at most size - 1 characters and a NUL); returns its
  // length.
  std::size_t formatSettingsBanner(char* out, std::size_t size) const noexcept;

 private:
  class Entry;
  enum class DumpCause { Error, RingFull, Closing };

  // Everything below runs under mutex_.
  void openFile(bool restarted) noexcept;
  void closeFileLocked(bool keepWrapCount) noexcept;
  // Opens the file when none is open, restarts it when the piece would
  // pass the size limit, writes the header into an empty file, then the
  // piece.
  void writeToFile(const char* data, std::size_t length) noexcept;
  // Writes the piece whole or not at all (see the rules above); false when
  // it was dropped or no file is open.
  bool writeRaw(const char* data, std::size_t length) noexcept;
  // Header, banner and the wrap warning into the empty file, all or none.
  bool writeHeader() noexcept;
  std::size_t formatHeader(char* out, std::size_t size) const noexcept;
  // Flush mode (outside error mode): writeToFile; else the line buffer or
  // the ring.
  void writePiece(const char* data, std::size_t length) noexcept;
  void writeBuffered(const char* data, std::size_t length) noexcept;
  void writeBufferToFile() noexcept;
  void writeSettingsBanner() noexcept;
  void sendHeaderToExternalWriter() noexcept;
  void replaceBuffer(std::uint64_t size) noexcept;
  void resetLocked() noexcept;
  // After a new name: an open file is closed and the new one opened, else
  // opening is allowed again.
  void reopenForNewName() noexcept;
  // The name to open: configured, else the settings' (fallback
  // "ORVEX-%p.txt"), first "%p" replaced; raises the allocator's failure.
  zqtc::string nameToOpen() const;

  // Trace only on error (trace_error_mode.cpp).
  void setErrorTraceSettings(const TraceSettings& settings) noexcept;
  void checkForError() noexcept;
  void storeInRing(const char* data, std::size_t length) noexcept;
  void dumpErrorTrace(DumpCause cause) noexcept;
  void writeRingBuffer(bool skipPartialLine) noexcept;

  TraceRuntime& runtime_;
  zqtc::allocator& allocator_;

  platform::file_descriptor file_;  // the open trace file
  std::atomic<bool> fileOpen_{false};
  bool openAllowed_ = true;
  zqtc::string fileName_;        // the current file's name, "%p" replaced
  zqtc::string configuredName_;  // empty: the settings name the file
  zqtc::string settingsName_;    // the settings' name as last pushed
  std::uint64_t fileSize_ = 0;
  std::uint64_t sizeLimit_ = 0;
  std::int32_t packetLimit_ = -1;
  std::uint32_t wrapCount_ = 0;
  std::uint32_t lastThread_ = 0;
  bool headerPending_ = true;
  bool closing_ = false;  // the destructor runs: ask the runtime nothing

  mutable Synchronization::SystemMutex mutex_;
  bool flushMode_ = false;
  bool stopOnError_ = false;
  std::int32_t stopCode_ = 0;
  std::int32_t stopCount_ = 0;

  // Trace only on error.
  bool errorMode_ = false;
  zqtc::map<std::int32_t, std::int32_t> errorCodes_;  // code -> dumps so far
  std::int32_t maxOccurrences_ = 0;
  bool wrapped_ = false;
  bool dumping_ = false;
  std::int32_t dumpCode_ = 0;  // the code whose dump is open
  std::uint64_t skippedLines_ = 0;

  std::uint64_t bufferSize_ = 0;
  std::uint64_t bufferPosition_ = 0;
  char* buffer_ = nullptr;  // bufferSize_ + 1 bytes on allocator_, or null
  TraceLevelWord levelWord_ = 0;
};

namespace internal {

// For tests: forgets that this process passed the check for an existing
// trace file of environment-driven tracing.
void resetTraceFileEnvironmentCheck() noexcept;

}  // namespace internal

}  // namespace ORVEX
