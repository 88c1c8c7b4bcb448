// Test support: a channel that plays the server from a script. Every
// request sent is kept; each receive hands out the next scripted reply
// (into a new buffer from the receive's allocator when it does not fit, as
// the socket channel does), after advancing a test clock by the reply's
// delay. A receive past the end of the script fails as a closed socket.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/client_communication.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX::testing {

using PacketBytes = std::vector<std::uint8_t>;

// The clock a runtime under test reads (ClientRuntimeSetup::clockMs).
inline std::int64_t gScriptedClockMs = 0;
inline std::int64_t scriptedClock() noexcept { return gScriptedClockMs; }

class ScriptedChannel final : public ClientCommunication {
 public:
  struct Reply {
    PacketBytes bytes;
    std::int64_t delayMs = 0;  // the test clock moves on by this much first
  };

  // A channel whose properties are the options of `uri`, on the default
  // allocator; the handle holds the only reference.
  static Handle make(CommunicationRuntime& runtime, const std::string& uri,
                     ScriptedChannel** channel) {
    zqtc::allocator& a = zqtc::allocator::get_default();
    ScriptedChannel* c = zqtc::new_object<ScriptedChannel>(a, runtime, a, uri.c_str());
    *channel = c;
    return Handle::adopt(c);
  }

  ScriptedChannel(CommunicationRuntime& runtime, zqtc::allocator& a, const char* uri)
      : ClientCommunication(runtime, a), uri_(uri, a) {}

  void getLocalAddress(zqtc::string& text) override { text = localAddress.c_str(); }
  void getInitializationReply(std::uint32_t values[4]) const noexcept override {
    for (int i = 0; i < 4; ++i) values[i] = 0;
  }
  void open(std::int32_t) override {}
  void send(const void* data, std::size_t length, std::int32_t timeoutMs, std::int64_t& time,
            bool) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    requests.emplace_back(bytes, bytes + length);
    sendTimeouts.push_back(timeoutMs);
    time = 0;
  }
  void receive(std::uint8_t*& buffer, std::size_t capacity, std::size_t& length,
               std::int32_t timeoutMs, std::int64_t& time, zqtc::allocator& allocator) override {
    receiveTimeouts.push_back(timeoutMs);
    time = 0;
    if (replies.empty()) {
      zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ERR_NETWORK_SOCKET_SHUTDOWN()));
    }
    const Reply reply = replies.front();
    replies.pop_front();
    gScriptedClockMs += reply.delayMs;
    std::uint8_t* target = buffer;
    if (reply.bytes.size() > capacity) {
      target = static_cast<std::uint8_t*>(zqtc::allocator::allocate(allocator, reply.bytes.size()));
      ++freshBuffers;
    }
    std::memcpy(target, reply.bytes.data(), reply.bytes.size());
    buffer = target;
    length = reply.bytes.size();
  }
  const ConnectionURI& getConnectionURI() const noexcept override { return uri_; }
  void abort() noexcept override { aborted = true; }
  std::uint64_t getLastWireLength() const noexcept override { return 0; }

  std::deque<Reply> replies;
  std::vector<PacketBytes> requests;
  std::vector<std::int32_t> sendTimeouts;
  std::vector<std::int32_t> receiveTimeouts;
  std::string localAddress = "192.0.2.7";
  int freshBuffers = 0;
  bool aborted = false;  // abort was called

 private:
  ConnectionURI uri_;
};

}  // namespace ORVEX::testing
