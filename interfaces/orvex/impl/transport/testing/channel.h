// Test support: a socket channel made from a URI on an allocator (the
// default one unless given; new reply buffers come from it too) and the
// calls a test makes on it, with the reply handed back as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/impl/transport/socket_communication.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// "vexa:remote://127.0.0.1:PORT/" followed by `options` (name=value&...).
inline std::string uriFor(std::uint16_t port, const std::string& options = "",
                          const std::string& host = "127.0.0.1") {
  return "vexa:remote://" + host + ":" + std::to_string(port) + "/" + options;
}

class Channel {
 public:
  explicit Channel(const std::string& uri,
                   CommunicationRuntime& runtime = defaultCommunicationRuntime(),
                   zqtc::allocator& allocator = zqtc::allocator::get_default())
      : allocator_(allocator),
        handle_(ClientCommunication::create(uri.c_str(), runtime, allocator)) {}

  SocketCommunication& operator*() { return static_cast<SocketCommunication&>(*handle_.get()); }
  SocketCommunication* operator->() { return &**this; }

  void send(const std::vector<std::uint8_t>& packet, bool compress = false,
            std::int32_t timeoutMs = 10000) {
    std::int64_t time = 0;
    (*this)->send(packet.data(), packet.size(), timeoutMs, time, compress);
  }
  // One reply, read into a buffer of `capacity` bytes (a new one is taken
  // when it does not fit).
  std::vector<std::uint8_t> receive(std::int32_t timeoutMs = 10000, std::size_t capacity = 65536) {
    std::vector<std::uint8_t> storage(capacity);
    std::uint8_t* buffer = storage.data();
    std::size_t length = 0;
    std::int64_t time = 0;
    (*this)->receive(buffer, capacity, length, timeoutMs, time, allocator_);
    std::vector<std::uint8_t> reply(buffer, buffer + length);
    newBuffer_ = buffer != storage.data();
    if (newBuffer_) zqtc::allocator::deallocate(allocator_, buffer);
    return reply;
  }
  // The four values of the initialization reply.
  std::vector<std::uint32_t> initializationReply() {
    std::uint32_t values[4] = {};
    (*this)->getInitializationReply(values);
    return std::vector<std::uint32_t>(values, values + 4);
  }
  // Whether the last receive took a new buffer.
  bool tookNewBuffer() const { return newBuffer_; }

 private:
  zqtc::allocator& allocator_;
  CommunicationHandle::Handle handle_;
  bool newBuffer_ = false;
};

}  // namespace ORVEX::testing
