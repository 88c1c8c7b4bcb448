#include "interfaces/orvex/impl/client_runtime/client_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/orvex/impl/client_runtime/connect_options.h"
#include "interfaces/orvex/impl/client_runtime/wiped_buffer.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/impl/trace/trace_build_data.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "platform/clock.h"
#include "platform/process_identity.h"
#include "platform/system_name.h"
#include "platform/thread.h"
#include "platform/user_accounts.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

// The user name the platform gives in 256 bytes (its NUL included), else
// "Unknown". One byte more is read to tell a longer name from one that fits.
zqtc::string readOSUserName(zqtc::allocator& allocator) {
  char name[257];
  const std::size_t length = platform::effective_user_name(name, sizeof name);
  zqtc::string result(allocator);
  result = length > 0 && length < 256 ? name : "Unknown";
  return result;
}

}  // namespace

ClientRuntime::ClientRuntime(const ClientRuntimeSetup& setup)
    : allocator_(zqtc::allocator::get_default()),
      writer_(*this),
      streams_(allocator_),
      externalWriterOff_(setup.externalWriterOff != nullptr
                             ? *setup.externalWriterOff
                             : std::getenv("WYDSQL_EXTERNALWRITER_OFF") != nullptr),
      sources_(setup.environment != nullptr ? *setup.environment : TraceEnvironment::process(),
               setup.store),
      control_(*this, writer_, sources_, sharedMemory_),
      debugTopics_(control_),
      osUserName_(readOSUserName(allocator_)),
      factory_(setup.factory != nullptr ? setup.factory : &ownFactory_),
      clockMs_(setup.clockMs),
      topicBridge_(&writer_) {
  try {
    if (setup.sharedMemoryFile != nullptr) {
      sharedMemory_.attachFile(setup.sharedMemoryFile);
    } else {
      sharedMemory_.attach("ORVEX");
    }
  } catch (const zqtc::exception& e) {
    // Without the shared memory only the application sets trace options.
    e.caught();
  } catch (...) {
  }
  control_.start();
  debugTopics_.follow();
}

ClientRuntime::~ClientRuntime() = default;

zqtc::allocator& ClientRuntime::getAllocator() noexcept { return allocator_; }

std::int64_t ClientRuntime::currentTimeMillis() const noexcept {
  if (clockMs_ != nullptr) return clockMs_();
  const std::uint64_t frequency = platform::counter_frequency();
  const std::uint64_t counter = platform::monotonic_counter();
  return static_cast<std::int64_t>(counter / frequency * 1000 +
                                   counter % frequency * 1000 / frequency);
}

std::uint64_t ClientRuntime::getCurrentThreadId() const noexcept {
  return platform::current_thread_id();
}

const char* ClientRuntime::getVersionText() noexcept { return traceLibraryBanner(); }

void ClientRuntime::getClientId(const void* host, std::size_t hostLength,
                                ORVEX_StringEncodingType::Encoding encoding,
                                zqtc::string& out) const {
  zqtc::string id(out.get_allocator());
  char number[16];
  const int n = std::snprintf(number, sizeof number, "%u@",
                              static_cast<unsigned>(platform::current_process_id()));
  id.append(number, static_cast<std::size_t>(n));
  std::int64_t needed = -1;
  try {
    needed = support::UC::cesu8ByteLength(static_cast<std::int32_t>(encoding), host,
                                          static_cast<std::int64_t>(hostLength));
  } catch (const zqtc::exception& e) {
    e.caught();
  }
  bool converted = false;
  if (needed >= 0) {
    WipedBuffer cesu(out.get_allocator());
    cesu.allocate(static_cast<std::size_t>(needed) + 1);
    std::size_t written = 0;
    if (support::UC::convertString(ORVEX_StringEncodingType::CESU8, cesu.data(), cesu.size(),
                                   &written, false, static_cast<std::int32_t>(encoding), host,
                                   hostLength, nullptr) == support::UC::CONVERT_SUCCESS) {
      id.append(reinterpret_cast<const char*>(cesu.data()), written);
      converted = true;
    }
  }
  if (!converted) id.append("invalid hostname");
  out = id;
}

void ClientRuntime::getClientId(zqtc::string& out) const {
  char host[512];
  const std::size_t length = platform::host_name(host, sizeof host);
  getClientId(host, length, ORVEX_StringEncodingType::UTF8, out);
}

// ---- Channels ----

bool ClientRuntime::openCommunication(const char* uri, Channel& channel, std::uint64_t& packetSize,
                                      std::uint64_t& packetSizeLimit, RuntimeErrorRecord& error,
                                      std::int32_t timeoutMs) noexcept {
  return reportingFailure(error, [&] {
    Channel opened = ClientCommunication::create(uri, *this, allocator_);
    opened->open(timeoutMs);
    packetSize = opened->getPacketSize();
    packetSizeLimit = opened->getPacketSizeLimit();
    if (!(opened == channel)) channel = opened;
  });
}

namespace {

void raiseNotConnected() {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_SESSION_NOT_CONNECTED()));
}

}  // namespace

bool ClientRuntime::send(const Channel& channel, const void* data, std::size_t length,
                         std::int32_t timeoutMs, std::int64_t& timeMicros, bool compress,
                         RuntimeErrorRecord& error) noexcept {
  return reportingFailure(error, [&] {
    if (!channel) raiseNotConnected();
    channel->send(data, length, timeoutMs, timeMicros, compress);
  });
}

bool ClientRuntime::sendBorrowing(const Channel& channel, const std::uint8_t* data,
                                  std::size_t length,
                                  Communication::Protocol::BorrowedBytes& borrowed,
                                  std::int32_t timeoutMs, std::int64_t& timeMicros, bool compress,
                                  RuntimeErrorRecord& error) noexcept {
  return reportingFailure(error, [&] {
    if (!channel) raiseNotConnected();
    channel->sendBorrowing(data, length, borrowed, timeoutMs, timeMicros, compress);
  });
}

bool ClientRuntime::receive(const Channel& channel, std::uint8_t*& buffer, std::size_t& length,
                            zqtc::allocator& allocator, std::int32_t timeoutMs,
                            std::int64_t& timeMicros, RuntimeErrorRecord& error) noexcept {
  return reportingFailure(error, [&] {
    if (!channel) raiseNotConnected();
    std::size_t received = 0;
    channel->receive(buffer, length, received, timeoutMs, timeMicros, allocator);
    length = received;
  });
}

void ClientRuntime::getLocalAddress(const Channel& channel, zqtc::string& out) const noexcept {
  out.clear();
  if (!channel) return;
  try {
    channel->getLocalAddress(out);
  } catch (const zqtc::exception& e) {
    out.clear();
    e.caught();
  } catch (...) {
    out.clear();
  }
}

std::uint64_t ClientRuntime::getLastTransferSize(const Channel& channel) const noexcept {
  return channel ? channel->getLastWireLength() : 0;
}

void ClientRuntime::abortCommunication(const Channel& channel) const noexcept {
  if (channel) channel->abort();
}

void ClientRuntime::getUserName(const Channel& channel, const char*& text, std::int64_t& length,
                                ORVEX_StringEncodingType::Encoding& encoding) const noexcept {
  // Only the channels ClientCommunication::create makes carry a user name.
  const auto* named = channel ? dynamic_cast<const ClientCommunication*>(&*channel) : nullptr;
  if (named == nullptr || named->getUserName().isNull()) {
    text = "";
    length = 0;
    encoding = ORVEX_StringEncodingType::Ascii;
    return;
  }
  const EncodedString& name = named->getUserName();
  text = name.buffer() != nullptr ? name.buffer() : "";
  length = name.buffer() != nullptr ? name.byteLength() : 0;
  encoding = name.encoding();
}

std::int32_t ClientRuntime::fillConnectOptions(
    const Channel& channel, const char* applicationUser,
    Communication::Protocol::ConnectOptionsPart& part) const {
  if (!channel) return CONNECT_OPTIONS_WRITTEN;
  zqtc::string address(allocator_);
  getLocalAddress(channel, address);
  ConnectOptionsSource source;
  source.properties = &channel->getConnectionURI();
  source.applicationUser = applicationUser;
  source.localAddress = address.c_str();
  source.osUserName = osUserName_.c_str();
  return ORVEX::fillConnectOptions(source, part);
}

// ---- Trace ----

const TraceSettings* ClientRuntime::traceMethodEnter() noexcept {
  if (control_.levelWord() == 0) return nullptr;
  thread_local TraceSettings copy;
  copyTraceSettings(&copy);
  return &copy;
}

void ClientRuntime::copyTraceSettings(TraceSettings* target) const noexcept {
  if (target == nullptr) return;
  const TraceSettings& s = control_.settings();
  target->levelWord = control_.levelWord();
  target->packetLimit = s.packetLimit;
  target->flush = s.flush;
  target->errorMode = s.errorMode;
  const std::int32_t count = s.errorCodeCount < 0 ? 0
                             : s.errorCodeCount > TraceSettings::MAX_ERROR_CODES
                                 ? TraceSettings::MAX_ERROR_CODES
                                 : s.errorCodeCount;
  std::memcpy(target->errorCodes, s.errorCodes,
              static_cast<std::size_t>(count) * sizeof s.errorCodes[0]);
  target->errorCodeCount = count;
  target->errorBufferSize = s.errorBufferSize;
  target->maxOccurrences = s.maxOccurrences;
}

zqtc::string& ClientRuntime::getReservedText1(zqtc::string& out) const {
  out = zqtc::string(allocator_);
  return out;
}

bool ClientRuntime::isTracedThroughEnvironment() const noexcept {
  return sources_.environment().isActive();
}

bool ClientRuntime::countTraceStopError(std::int32_t code) noexcept {
  return control_.countTraceStopError(code);
}

void ClientRuntime::recomputeSwitches() noexcept {
  TraceSwitches::recompute(control_.levelWord(), external_.isActive());
  switchesPending_ = false;
}

void ClientRuntime::switchTraceOff() noexcept {
  {
    const std::lock_guard<Synchronization::SystemMutex> guard(traceMutex_);
    control_.applyFlags(nullptr);
    recomputeSwitches();
  }
  debugTopics_.follow();
}

bool ClientRuntime::applyTraceFlags(const char* text) noexcept {
  {
    const std::lock_guard<Synchronization::SystemMutex> guard(operationLock_);
    control_.applyFlags(text);
  }
  debugTopics_.follow();
  return isSQLTraceActive();
}

void ClientRuntime::refreshTraceFromSharedMemory(bool& changed) noexcept {
  changed = control_.refresh();
  debugTopics_.follow();
}

void ClientRuntime::loadTraceFromEnvironment() noexcept {
  char flags[4096];
  char error[256];
  const std::lock_guard<Synchronization::SystemMutex> guard(operationLock_);
  if (sources_.getTraceFlags(flags, sizeof flags, error, sizeof error) == 0) applyTraceFlags(flags);
}

bool ClientRuntime::refreshTraceSettings() noexcept {
  bool changed = false;
  refreshTraceFromSharedMemory(changed);
  if (changed || switchesPending_) {
    const std::lock_guard<Synchronization::SystemMutex> guard(traceMutex_);
    recomputeSwitches();
  }
  return isSQLTraceActive();
}

bool ClientRuntime::isSQLTraceActive() const noexcept {
  const TraceLevelWord word = control_.levelWord();
  return external_.isActive() || traceLevelOf(word, TRACE_SHIFT_SQL) != 0 ||
         traceLevelOf(word, TRACE_SHIFT_DISTRIBUTION) != 0;
}

TraceSettings ClientRuntime::traceSettings() const noexcept { return control_.settings(); }

void ClientRuntime::setExternalTraceWriter(ExternalTraceCallback callback) noexcept {
  external_.set(callback, externalWriterOff_);
  const std::lock_guard<Synchronization::SystemMutex> guard(traceMutex_);
  recomputeSwitches();
}

}  // namespace ORVEX
