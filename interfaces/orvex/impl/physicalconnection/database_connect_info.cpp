// The database-name query of a physical connection (DBCONNECTINFO): one
// request segment of message type 82 with a DBCONNECTINFO part (67) that
// names the database (option 1) and the network group (option 5); the
// reply's part 67 gives the host (option 2), the port (option 3) and
// whether this session already serves the database (option 4).
#include <cstring>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_owner.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/packet_trace.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

constexpr std::size_t kRequestSize = 2048;
constexpr std::uint8_t kDBConnectInfoMessage = 82;
constexpr std::uint8_t kDBConnectInfoPart = 67;
constexpr std::uint8_t kErrorSegment = 5;

// Frees the buffers of the query on every way out. The reply may arrive in
// a new buffer that replaces the request's.
class QueryBuffers {
 public:
  QueryBuffers(zqtc::allocator& allocator) noexcept
      : allocator_(allocator),
        request(static_cast<std::uint8_t*>(
            zqtc::allocator::allocate_no_throw(allocator, kRequestSize))),
        reply(request) {}
  ~QueryBuffers() {
    if (reply != request && reply != nullptr) zqtc::allocator::deallocate(allocator_, reply);
    if (request != nullptr) zqtc::allocator::deallocate(allocator_, request);
  }
  QueryBuffers(const QueryBuffers&) = delete;
  QueryBuffers& operator=(const QueryBuffers&) = delete;

 private:
  zqtc::allocator& allocator_;

 public:
  std::uint8_t* const request;
  std::uint8_t* reply;
};

[[noreturn]] void raiseProtocolError() {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_PROTOCOL_ERROR()));
}

}  // namespace

std::int32_t PhysicalConnection::getMasterIndexServerByDBName(
    const std::string& databaseName, const std::string& networkGroup, bool& isConnected,
    std::int32_t& port, std::string& host, zqtc::allocator& allocator, Error& error) {
  port = 0;
  isConnected = false;
  QueryBuffers buffers(allocator);
  if (buffers.request == nullptr) {
    error.addMemoryAllocationFailed(1);
    return 1;
  }
  std::memset(buffers.request, 0, kRequestSize);
  P::RequestPacket request(buffers.request, kRequestSize);
  request.reset(kRequestSize);
  P::RequestSegment segment = request.addSegment(kDBConnectInfoMessage);
  P::Part part = segment.isValid() ? segment.addPart(kDBConnectInfoPart) : P::Part();
  P::DBConnectInfoPart options(part);
  if (!part.isValid() ||
      options.addDatabaseName(databaseName.data(),
                              static_cast<std::uint32_t>(databaseName.size())) != 0 ||
      options.addNetworkGroup(networkGroup.data(),
                              static_cast<std::uint32_t>(networkGroup.size())) != 0) {
    error.setRuntimeError(*owner_, RuntimeError::CANNOT_SEND_DATABASE_NAME);
    return 1;
  }
  segment.closePart(options);
  const std::uint64_t length = P::PacketHeader::SIZE + request.getOrderedVarpartLength();
  if (zqtc::ostream* out = sessionTraceLine(*runtime_, TRACE_SHIFT_PACKET, TRACE_LEVEL_DEBUG)) {
    *out << "DATABASE CONNECT INFO REQUEST: ";
    P::printPart(*out, 0, options, false);
    endSessionTraceLine(*out);
  }

  RuntimeErrorRecord failure;
  std::uint64_t wire = 0;
  std::uint64_t received = kRequestSize;
  if (!send(buffers.request, length, wire, failure) ||
      !receive(buffers.reply, received, wire, allocator, failure)) {
    error.setRuntimeError(*owner_, RuntimeError::CONNECTION_FAILED, "RTE", failure.message);
    return 1;
  }
  ReplyPacket reply(buffers.reply, static_cast<std::size_t>(received));
  if (!reply.validate(received)) raiseProtocolError();
  const ReplySegment first = reply.getFirstSegment(nullptr);
  if (first.isValid() && first.getSegmentKind() == kErrorSegment) {
    first.getSQLError(error);
    return 1;
  }
  const P::Part found = first.isValid() ? first.findPart(kDBConnectInfoPart) : P::Part();
  if (!found.isValid()) return 1;
  if (zqtc::ostream* out = sessionTraceLine(*runtime_, TRACE_SHIFT_PACKET, TRACE_LEVEL_DEBUG)) {
    *out << "DATABASE CONNECT INFO REPLY: ";
    P::printPart(*out, 0, found, false);
    endSessionTraceLine(*out);
  }
  P::DBConnectInfoPart answer(found);
  if (answer.getArgumentCount() <= 0) return 0;
  for (;;) {
    switch (answer.getOptionKeyByte()) {
      case 2: {
        std::int16_t n = 0;
        const std::uint8_t* text = answer.getString(n);
        if (text == nullptr) raiseProtocolError();
        host.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
        break;
      }
      case 3:
        port = answer.getInt();
        break;
      case 4:
        isConnected = answer.getBoolean();
        break;
      default:
        raiseProtocolError();
    }
    const std::int32_t status = answer.nextOption();
    if (status == 100) return 0;
    if (status != 0) raiseProtocolError();
  }
}

}  // namespace ORVEX
