#include "interfaces/orvex/impl/transport/client_communication.h"

#include "interfaces/orvex/impl/transport/socket_communication.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

CommunicationHandle::Handle ClientCommunication::create(const char* uri,
                                                        CommunicationRuntime& runtime,
                                                        zqtc::allocator& allocator) {
  const ConnectionURI parsed(uri, allocator);
  if (parsed.getScheme() != "vexa" || parsed.getSubscheme() != "remote") {
    raiseInvalidCommunicationURI(uri, allocator, __FILE__, __LINE__);
  }
  return Handle::adopt(
      zqtc::new_object<SocketCommunication>(allocator, parsed, runtime, allocator));
}

void ClientCommunication::setUserName(const void* text, std::int64_t byteLength,
                                      EncodedString::Encoding encoding) {
  userName_.set(text, byteLength, encoding);
}

}  // namespace ORVEX
