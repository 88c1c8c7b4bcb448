#include "interfaces/orvex/impl/trace/trace_writer.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "basisclient/environment.h"
#include "basisclient/execution/context.h"
#include "basisclient/system/file.h"
#include "basisclient/text.h"
#include "interfaces/orvex/impl/trace/bounded_text.h"
#include "interfaces/orvex/impl/trace/process_id_name.h"
#include "interfaces/orvex/impl/trace/trace_build_data.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
#include "platform/file.h"
#include "platform/system_name.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace {

// Set once a process has passed the check for an existing trace file of
// environment-driven tracing (see openFile).
std::atomic<bool> g_environmentCheckPassed{false};

constexpr char kFallbackName[] = "ORVEX-%p.txt";
constexpr char kArchiveSuffix[] = ".archive";

// The calling thread's operating-system id, read once per thread.
std::uint32_t callingThreadId() noexcept {
  thread_local const std::uint32_t id = Execution::getCurrentThreadId();
  return id;
}

// The thread's stream as last found, remembered for the map of that serial.
struct StreamCache {
  std::uint64_t mapSerial = 0;
  TraceThreadStream* stream = nullptr;
};
thread_local StreamCache t_streamCache;

// `name` with its first "%p" replaced by the process id.
void replaceProcessId(zqtc::string& name) {
  zqtc::string replaced(name.get_allocator());
  internal::appendWithProcessId(
      std::string_view(name.data(), name.size()), System::getCurrentProcessId(),
      [&replaced](const char* piece, std::size_t length) { replaced.append(piece, length); });
  name.swap(replaced);
}

}  // namespace

namespace internal {

void resetTraceFileEnvironmentCheck() noexcept {
  g_environmentCheckPassed.store(false, std::memory_order_relaxed);
}

}  // namespace internal

TraceWriter::TraceWriter(TraceRuntime& runtime) noexcept
    : runtime_(runtime),
      allocator_(runtime.getAllocator()),
      fileName_(allocator_),
      configuredName_(allocator_),
      settingsName_(allocator_),
      errorCodes_(allocator_) {
  replaceBuffer(NORMAL_BUFFER_SIZE);
}

TraceWriter::~TraceWriter() {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  closing_ = true;
  if (errorMode_) {
    if (dumping_) dumpErrorTrace(DumpCause::Closing);
  } else if (!flushMode_) {
    writeBufferToFile();
  }
  closeFileLocked(false);
  errorCodes_.clear();
  replaceBuffer(0);
}

// ---- Streams ----

zqtc::ostream* TraceWriter::getStream() noexcept { return getThreadStream(true); }

zqtc::ostream* TraceWriter::getStream(TraceLevelWord) noexcept { return getThreadStream(true); }

zqtc::ostream* TraceWriter::getThreadStream(bool create) noexcept {
  TraceThreadStreamMap* map = runtime_.getTraceStreamMap();
  if (map == nullptr) return nullptr;
  StreamCache& cache = t_streamCache;
  if (cache.mapSerial == map->serial()) return &cache.stream->stream();

  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  const std::uint32_t thread = callingThreadId();
  TraceThreadStream* stream = map->find(thread);
  if (stream == nullptr && create) {
    stream = TraceThreadStream::create(allocator_, *this);
    if (stream != nullptr && !map->insert(thread, stream)) {
      TraceThreadStream::destroy(stream);
      stream = nullptr;
    }
  }
  if (stream == nullptr) return nullptr;
  cache.mapSerial = map->serial();
  cache.stream = stream;
  return &stream->stream();
}

// ---- Writing ----

void TraceWriter::write(const char* data, std::size_t length) noexcept {
  if (length == 0) return;
  if (runtime_.hasExternalTraceWriter()) {
    {
      std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
      if (headerPending_) sendHeaderToExternalWriter();
    }
    runtime_.writeExternalTrace(data, length);
    return;
  }

  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  const std::uint32_t thread = callingThreadId();
  if (lastThread_ == 0) {
    lastThread_ = thread;
  } else if (lastThread_ != thread) {
    lastThread_ = thread;
    char marker[40];
    writePiece(marker, Basis::snprintf(marker, sizeof marker, "\n--- THREAD %X ---\n",
                                       static_cast<unsigned>(thread)));
  }
  if (errorMode_) checkForError();
  writePiece(data, length);
}

void TraceWriter::writePiece(const char* data, std::size_t length) noexcept {
  if (flushMode_ && !errorMode_) {
    writeToFile(data, length);
  } else {
    writeBuffered(data, length);
  }
}

void TraceWriter::writeBuffered(const char* data, std::size_t length) noexcept {
  if (errorMode_) {
    storeInRing(data, length);
    return;
  }
  if (buffer_ == nullptr) return;
  while (length > 0) {
    std::size_t chunk = static_cast<std::size_t>(bufferSize_ - bufferPosition_);
    if (chunk > length) chunk = length;
    std::memcpy(buffer_ + bufferPosition_, data, chunk);
    bufferPosition_ += chunk;
    data += chunk;
    length -= chunk;
    if (bufferPosition_ == bufferSize_) writeBufferToFile();
  }
}

void TraceWriter::writeBufferToFile() noexcept {
  if (buffer_ == nullptr || bufferPosition_ == 0) return;
  const std::size_t pending = static_cast<std::size_t>(bufferPosition_);
  bufferPosition_ = 0;
  writeToFile(buffer_, pending);
}

void TraceWriter::flushTrace() noexcept {
  bool flushStream = false;
  {
    std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
    if (errorMode_) return;
    if (flushMode_) {
      flushStream = true;
    } else {
      writeBufferToFile();
    }
  }
  // The stream hands its bytes to write, which takes the mutex itself.
  if (flushStream) {
    if (zqtc::ostream* stream = getThreadStream(false)) stream->flush();
  }
}

// ---- The file ----

zqtc::string TraceWriter::nameToOpen() const {
  zqtc::string name(allocator_);
  if (!configuredName_.empty()) {
    name = configuredName_;
  } else if (!settingsName_.empty()) {
    name = settingsName_;
  } else {
    name = kFallbackName;
  }
  replaceProcessId(name);
  return name;
}

void TraceWriter::openFile(bool restarted) noexcept {
  try {
    const zqtc::string name = nameToOpen();
    fileName_ = name;

    // Among processes traced through the environment with one fixed file
    // name, only one that finds no file of that name writes a trace.
    if (!g_environmentCheckPassed.load(std::memory_order_acquire)) {
      if (closing_) return;
      if (runtime_.isTracedThroughEnvironment() && System::fileExists(name.c_str())) {
        openAllowed_ = false;
        return;
      }
      g_environmentCheckPassed.store(true, std::memory_order_release);
    }

    if (openAllowed_) {
      zqtc::string archive(name, allocator_);
      archive.append(kArchiveSuffix);
      platform::delete_file(archive.c_str());
      platform::rename_file(name.c_str(), archive.c_str());
      platform::create_private_file(name.c_str(), &file_);
    }
  } catch (...) {
    // Out of memory: no file; the next write tries again.
  }
  fileSize_ = 0;
  wrapCount_ = restarted ? wrapCount_ + 1 : 0;
  fileOpen_.store(file_.is_open(), std::memory_order_release);
}

void TraceWriter::closeFile(bool keepWrapCount) noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  closeFileLocked(keepWrapCount);
}

void TraceWriter::closeFileLocked(bool keepWrapCount) noexcept {
  file_.close();
  fileOpen_.store(false, std::memory_order_release);
  openAllowed_ = true;
  fileSize_ = 0;
  if (!keepWrapCount) wrapCount_ = 0;
}

void TraceWriter::writeToFile(const char* data, std::size_t length) noexcept {
  if (!file_.is_open()) openFile(false);
  if (!file_.is_open()) return;
  // An empty file is not restarted: a piece larger than the limit is
  // written whole into a new file.
  if (sizeLimit_ != 0 && fileSize_ != 0 && fileSize_ + length > sizeLimit_) {
    closeFileLocked(true);
    openFile(true);
    if (!file_.is_open()) return;
  }
  if (fileSize_ == 0 && !writeHeader()) return;
  writeRaw(data, length);
}

bool TraceWriter::writeRaw(const char* data, std::size_t length) noexcept {
  if (!file_.is_open()) return false;
  std::size_t written = 0;
  if (platform::write_fully(file_.get(), data, length, &written) == 0) {
    fileSize_ += length;
    return true;
  }
  // The file is opened for appending: after the cut the next piece lands
  // at the new end. A file that cannot be cut keeps the part, and its size
  // counts it.
  if (written != 0 && platform::resize_file(file_, fileSize_) != 0) fileSize_ += written;
  return false;
}

std::size_t TraceWriter::formatHeader(char* out, std::size_t size) const noexcept {
  char system[64];
  char machine[64];
  platform::operating_system_name(system, sizeof system);
  platform::machine_architecture(machine, sizeof machine);
  internal::BoundedText text(out, size);
  text << traceLibraryBanner() << "\nSYSTEM: " << system << " / " << machine
       << "\nBUILD AT: " << traceBuildTimeStamp() << "\nBRANCH: " << traceBuildBranch()
       << "\nAPPLICATION: " << Basis::getExecutableName(false) << "\n";
  return text.size();
}

bool TraceWriter::writeHeader() noexcept {
  char header[BANNER_SIZE];
  char banner[BANNER_SIZE];
  bool written = writeRaw(header, formatHeader(header, sizeof header)) &&
                 writeRaw(banner, formatSettingsBanner(banner, sizeof banner));
  // Written here, straight after the banner, in every mode: through the
  // line buffer it would land inside the block being written.
  if (written && wrapCount_ != 0) {
    char warning[64];
    internal::BoundedText text(warning, sizeof warning);
    text << "\nWarning: Trace wrapped ";
    text.number(static_cast<std::int32_t>(wrapCount_));
    text << " times.\n";
    written = writeRaw(text.data(), text.size());
  }
  if (!written && fileSize_ != 0 && platform::resize_file(file_, 0) == 0) fileSize_ = 0;
  return written;
}

std::size_t TraceWriter::formatSettingsBanner(char* out, std::size_t size) const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  internal::BoundedText text(out, size);
  if (levelWord_ != 0 || flushMode_ || stopOnError_ || errorMode_ || sizeLimit_ != 0) {
    text << "\n---\nEnabled Traces:\n\n";
    static constexpr std::uint32_t kOrder[] = {TRACE_SHIFT_DEBUG,        TRACE_SHIFT_SQL,
                                               TRACE_SHIFT_DISTRIBUTION, TRACE_SHIFT_PACKET,
                                               TRACE_SHIFT_API,          TRACE_SHIFT_CSE};
    for (const std::uint32_t shift : kOrder) {
      const std::uint32_t level = traceLevelOf(levelWord_, shift);
      if (level == 0) continue;
      text << traceCategoryName(shift);
      if (shift == TRACE_SHIFT_PACKET) {
        text << ": ";
        if (packetLimit_ == -1) {
          text << "No Size Limit";
        } else {
          text.number(packetLimit_) << " bytes";
        }
      } else if (shift != TRACE_SHIFT_API && shift != TRACE_SHIFT_CSE) {
        text << ": Level " << traceLevelName(level);
      }
      text << "\n";
    }
    if (stopOnError_) {
      text << "Stop On Error Code (After ";
      text.number(stopCount_) << (stopCount_ < 2 ? " Occurence): " : " Occurences): ");
      text.number(stopCode_) << "\n";
    }
    if (errorMode_) {
      text << "Trace Only On Error Codes ";
      if (maxOccurrences_ == -1) {
        text << "(Unlimited";
      } else {
        text << "(Max ";
        text.number(maxOccurrences_);
      }
      text << (maxOccurrences_ == 1 ? " Occurence" : " Occurences") << ", Buffer Size = ";
      text.number(bufferSize_) << "): ";
      bool first = true;
      for (const auto& code : errorCodes_) {
        if (!first) text << ",";
        first = false;
        text.number(code.first);
      }
      text << "\n";
    }
    if (flushMode_) text << "Flush Trace\n";
    if (sizeLimit_ != 0) {
      text << "Trace File Size Limit: ";
      text.number(sizeLimit_) << " bytes\n";
    }
  }
  text << "\n---\n";
  return text.size();
}

void TraceWriter::sendHeaderToExternalWriter() noexcept {
  char header[BANNER_SIZE];
  runtime_.writeExternalTrace(header, formatHeader(header, sizeof header));
  char banner[BANNER_SIZE];
  runtime_.writeExternalTrace(banner, formatSettingsBanner(banner, sizeof banner));
  headerPending_ = false;
}

void TraceWriter::writeSettingsBanner() noexcept {
  if (levelWord_ == 0) return;
  if (runtime_.hasExternalTraceWriter()) {
    if (headerPending_) {
      sendHeaderToExternalWriter();
    } else {
      char banner[BANNER_SIZE];
      runtime_.writeExternalTrace(banner, formatSettingsBanner(banner, sizeof banner));
    }
    return;
  }
  if (!file_.is_open()) {
    writeToFile(nullptr, 0);  // opens the file: header and banner
    return;
  }
  char banner[BANNER_SIZE];
  const std::size_t length = formatSettingsBanner(banner, sizeof banner);
  if (sizeLimit_ != 0 && fileSize_ + length > sizeLimit_) return;
  writeToFile(banner, length);
}

// ---- Settings ----

void TraceWriter::applySettings(const TraceSettings& settings) noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  if (!flushMode_ && levelWord_ != 0 && !errorMode_) writeBufferToFile();
  levelWord_ = settings.levelWord;
  packetLimit_ = settings.packetLimit;
  if (!errorMode_ && settings.flush) replaceBuffer(NORMAL_BUFFER_SIZE);
  flushMode_ = settings.flush;
  setErrorTraceSettings(settings);
  stopOnError_ = settings.stopOnError;
  stopCode_ = settings.stopCode;
  stopCount_ = settings.stopCount;
  writeSettingsBanner();
}

void TraceWriter::reset() noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  // The lines traced so far belong in the file; only the settings start
  // again.
  if (!errorMode_ && !flushMode_) writeBufferToFile();
  resetLocked();
}

void TraceWriter::resetLocked() noexcept {
  sizeLimit_ = 0;
  packetLimit_ = -1;
  flushMode_ = false;
  stopOnError_ = false;
  stopCode_ = 0;
  stopCount_ = 0;
  errorMode_ = false;
  errorCodes_.clear();
  maxOccurrences_ = 0;
  wrapped_ = false;
  dumping_ = false;
  dumpCode_ = 0;
  skippedLines_ = 0;
  replaceBuffer(NORMAL_BUFFER_SIZE);
  levelWord_ = 0;
  headerPending_ = true;
}

void TraceWriter::replaceBuffer(std::uint64_t size) noexcept {
  bufferPosition_ = 0;
  if (buffer_ != nullptr && size == bufferSize_) return;
  if (buffer_ != nullptr) zqtc::allocator::deallocate(allocator_, buffer_);
  buffer_ = nullptr;
  bufferSize_ = 0;
  if (size == 0) return;
  buffer_ = static_cast<char*>(
      zqtc::allocator::allocate_no_throw(allocator_, static_cast<std::size_t>(size) + 1));
  if (buffer_ == nullptr) return;
  buffer_[size] = '\0';
  bufferSize_ = size;
}

void TraceWriter::setFileName(const char* name) noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  try {
    if (name == nullptr) {
      configuredName_.clear();
    } else {
      configuredName_ = name;
    }
  } catch (...) {
    configuredName_.clear();
  }
  reopenForNewName();
}

void TraceWriter::setSettingsFileName(const char* name) noexcept {
  if (name == nullptr) name = "";
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  if (settingsName_ == name) return;
  try {
    settingsName_ = name;
  } catch (...) {
    settingsName_.clear();
  }
  configuredName_.clear();
  reopenForNewName();
}

void TraceWriter::reopenForNewName() noexcept {
  if (file_.is_open()) {
    closeFileLocked(false);
    openFile(false);
  } else {
    openAllowed_ = true;
  }
}

void TraceWriter::setFileSizeLimit(std::uint64_t bytes) noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  sizeLimit_ = bytes;
  if (bytes != 0 && fileSize_ > bytes) closeFileLocked(false);
}

// ---- Observers ----

zqtc::string TraceWriter::getFileName() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  try {
    return nameToOpen();
  } catch (...) {
    return zqtc::string(allocator_);
  }
}

bool TraceWriter::isFlushMode() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  return flushMode_;
}

bool TraceWriter::isErrorMode() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  return errorMode_;
}

std::uint64_t TraceWriter::getFileSize() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  return fileSize_;
}

std::uint32_t TraceWriter::getWrapCount() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  return wrapCount_;
}

std::uint64_t TraceWriter::getBufferSize() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> guard(mutex_);
  return bufferSize_;
}

}  // namespace ORVEX
