#include "interfaces/orvex/impl/client_runtime/single_thread_client_runtime.h"

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"

namespace ORVEX {

zqtc::allocator& SingleThreadClientRuntime::getAllocator() noexcept {
  return client_.getAllocator();
}

bool SingleThreadClientRuntime::openCommunication(const char* uri, Channel& channel,
                                                  std::uint64_t& packetSize,
                                                  std::uint64_t& packetSizeLimit,
                                                  RuntimeErrorRecord& error,
                                                  std::int32_t timeoutMs) noexcept {
  return client_.openCommunication(uri, channel, packetSize, packetSizeLimit, error, timeoutMs);
}

void SingleThreadClientRuntime::getLocalAddress(const Channel& channel,
                                                zqtc::string& out) const noexcept {
  client_.getLocalAddress(channel, out);
}

bool SingleThreadClientRuntime::authenticateAndConnect(const AuthenticateArguments& arguments,
                                                       RuntimeErrorRecord& error) noexcept {
  return client_.authenticateAndConnect(arguments, error);
}

void SingleThreadClientRuntime::getUserName(
    const Channel& channel, const char*& text, std::int64_t& length,
    ORVEX_StringEncodingType::Encoding& encoding) const noexcept {
  client_.getUserName(channel, text, length, encoding);
}

bool SingleThreadClientRuntime::send(const Channel& channel, const void* data, std::size_t length,
                                     std::int32_t timeoutMs, std::int64_t& timeMicros,
                                     bool compress, RuntimeErrorRecord& error) noexcept {
  return client_.send(channel, data, length, timeoutMs, timeMicros, compress, error);
}

bool SingleThreadClientRuntime::sendBorrowing(const Channel& channel, const std::uint8_t* data,
                                              std::size_t length,
                                              Communication::Protocol::BorrowedBytes& borrowed,
                                              std::int32_t timeoutMs, std::int64_t& timeMicros,
                                              bool compress, RuntimeErrorRecord& error) noexcept {
  return client_.sendBorrowing(channel, data, length, borrowed, timeoutMs, timeMicros, compress,
                               error);
}

bool SingleThreadClientRuntime::receive(const Channel& channel, std::uint8_t*& buffer,
                                        std::size_t& length, zqtc::allocator& allocator,
                                        std::int32_t timeoutMs, std::int64_t& timeMicros,
                                        RuntimeErrorRecord& error) noexcept {
  return client_.receive(channel, buffer, length, allocator, timeoutMs, timeMicros, error);
}

std::uint64_t SingleThreadClientRuntime::getLastTransferSize(
    const Channel& channel) const noexcept {
  return client_.getLastTransferSize(channel);
}

void SingleThreadClientRuntime::abortCommunication(const Channel& channel) const noexcept {
  client_.abortCommunication(channel);
}

const TraceSettings* SingleThreadClientRuntime::traceMethodEnter() noexcept {
  if (client_.getTraceFlags() == 0) return nullptr;
  client_.copyTraceSettings(&settings_);
  return &settings_;
}

void SingleThreadClientRuntime::copyTraceSettings(TraceSettings* target) const noexcept {
  client_.copyTraceSettings(target);
}

TraceContext* SingleThreadClientRuntime::getTraceWriter() noexcept {
  return client_.getTraceWriter();
}

TraceLevelWord SingleThreadClientRuntime::getTraceFlags() const noexcept {
  return client_.getTraceFlags();
}

bool SingleThreadClientRuntime::refreshTraceSettings() noexcept {
  return client_.refreshTraceSettings();
}

void SingleThreadClientRuntime::switchTraceOff() noexcept { client_.switchTraceOff(); }

void SingleThreadClientRuntime::setTraceOptions(const ConnectProperties& options) noexcept {
  client_.setTraceOptions(options);
}

void SingleThreadClientRuntime::getTraceOptions(ConnectProperties& options) const {
  client_.getTraceOptions(options);
}

zqtc::string& SingleThreadClientRuntime::getReservedText1(zqtc::string& out) const {
  return client_.getReservedText1(out);
}

const zqtc::string& SingleThreadClientRuntime::getOSUserName() const noexcept {
  return client_.getOSUserName();
}

std::int32_t SingleThreadClientRuntime::fillConnectOptions(
    const Channel& channel, const char* applicationUser,
    Communication::Protocol::ConnectOptionsPart& part) const {
  return client_.fillConnectOptions(channel, applicationUser, part);
}

const char* SingleThreadClientRuntime::getReservedText2() const noexcept {
  return client_.getReservedText2();
}

void SingleThreadClientRuntime::flushTrace() noexcept { client_.flushTrace(); }

bool SingleThreadClientRuntime::hasExternalTraceWriter() const noexcept {
  return client_.hasExternalTraceWriter();
}

void SingleThreadClientRuntime::setExternalTraceWriter(ExternalTraceCallback callback) noexcept {
  client_.setExternalTraceWriter(callback);
}

void SingleThreadClientRuntime::writeExternalTrace(const char* text,
                                                   std::uint64_t length) noexcept {
  client_.writeExternalTrace(text, length);
}

bool SingleThreadClientRuntime::countTraceStopError(std::int32_t code) noexcept {
  return client_.countTraceStopError(code);
}

TraceThreadStreamMap* SingleThreadClientRuntime::getThreadTraceStreams() noexcept {
  return client_.getThreadTraceStreams();
}

TraceThreadStreamMap* SingleThreadClientRuntime::getTraceStreamMap() noexcept {
  return client_.getTraceStreamMap();
}

bool SingleThreadClientRuntime::isTracedThroughEnvironment() const noexcept {
  return client_.isTracedThroughEnvironment();
}

ClientFactory& SingleThreadClientRuntime::getFactory() noexcept { return client_.getFactory(); }

}  // namespace ORVEX
