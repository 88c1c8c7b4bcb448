// One call of the repository procedure: simulation of write requests, the
// request echo, the prepared statement of the call with its two binary
// parameters, and the reply read once into 1,024 bytes or, when it is
// longer, again piece by piece from the statement (framed_message_reader.h).
// A long reply is so held once by the statement and once in the parts the
// message keeps of it; a part that a handler takes is handed on as it is
// read, never held whole here.
#include <cstdint>
#include <limits>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "kelp/connection/connection.h"
#include "kelp/repository/framed_message_reader.h"
#include "zqt/base/iostream.h"
#include "zqt/base/sstream.h"

namespace RepositoryAccess {

namespace {

constexpr std::int64_t kFirstReadSize = 1024;

// The prepared statement of one call, released on every path.
class PreparedCall {
 public:
  explicit PreparedCall(ORVEX_Connection& theConnection)
      : itsConnection(theConnection), itsStatement(theConnection.createPreparedStatement()) {
    if (itsStatement == nullptr) KELP_FAIL("aStatement", "Invalid prepared statement");
  }
  ~PreparedCall() { release(); }
  PreparedCall(const PreparedCall&) = delete;
  PreparedCall& operator=(const PreparedCall&) = delete;

  // Releases the statement, and with it the reply it holds, before the end
  // of the scope; the call is not used after.
  void release() {
    if (itsStatement != nullptr) itsConnection.releaseStatement(itsStatement);
    itsStatement = nullptr;
  }

  ORVEX_PreparedStatement& operator*() const { return *itsStatement; }
  ORVEX_PreparedStatement* operator->() const { return itsStatement; }
  const char* errorText() const { return itsStatement->error().getErrorText(); }

 private:
  ORVEX_Connection& itsConnection;
  ORVEX_PreparedStatement* itsStatement;
};

// The reply in the statement's output parameter 2, read at positions: each
// read asks the library for exactly the bytes it needs, and the library's
// answer must cover them (its indicator holds the length from the position
// on), else the reply is shorter than announced and the call fails.
class ReplyInStatement final : public FramedBytes {
 public:
  ReplyInStatement(PreparedCall& theCall, std::int64_t theLength)
      : itsCall(theCall), itsLength(theLength) {}

  void read(std::int64_t thePosition, char* theInto, std::int64_t theCount) override {
    std::int64_t aLeft = -1;
    const ORVEX_Retcode aResult = itsCall->getObject(2, ORVEX_HOSTTYPE_BINARY, theInto, &aLeft,
                                                     theCount, thePosition + 1, false);
    if ((aResult != ORVEX_OK && aResult != ORVEX_DATA_TRUNC) || itsCall->error())
      KELP_FAIL("getObject == ORVEX_OK",
                "Failed to execute prepared statement: " << itsCall.errorText());
    if (aLeft < theCount || aLeft != itsLength - thePosition)
      KELP_FAIL("aLeft == aLength - aPosition",
                "Invalid reply length: " << (aLeft < 0 ? aLeft : thePosition + aLeft)
                                         << " bytes, announced: " << itsLength);
  }

 private:
  PreparedCall& itsCall;
  const std::int64_t itsLength;
};

bool isTracing() { return isParameterSet(parameters::trace()); }

// The reply a write request gets in simulation mode.
RCP<RepositoryMessage> simulatedReply(const RepositoryRequest& theRequest) {
  zqtc_adp::stringstream aJson;
  theRequest.write(aJson);
  const zqtc::string aText = aJson.str();
  zqtc::cout() << "Simulation: Repository write request: " << theRequest.getName() << "\n"
               << aText << "\n";
  zqtc::cout().flush();
  if (isTracing())
    traceLog() << "Simulation: Repository write request: " << theRequest.getName() << "\n"
               << aText << "\n";
  RCP<RepositoryMessage> aReply(new RepositoryMessage());
  aReply->getJson() = RCP<zqtc::string>(
      new zqtc::string("{\"error-arg\":\"\", \"error-code\":\"0\", \"error-msg\":\"No error\"}"));
  return aReply;
}

void echoRequest(const zqtc::string& theName, const zqtc::string& theJson) {
  if (isParameterSet(parameters::jsonRequest())) {
    zqtc::cout() << "<---------- JSON request: " << theName << "\n"
                 << theJson << "\nJSON request " << theName << " ---------->\n";
    zqtc::cout().flush();
    if (isTracing())
      traceLog() << "<---------- JSON request: " << theName << "\n"
                 << theJson << "\nJSON request " << theName << " ---------->\n\n";
  }
}

}  // namespace

RCP<RepositoryMessage> Connection::callRepo(const RepositoryRequest& theRequest,
                                            PartHandler* theParts) {
  const PerfTrace::Scope aTraceScope("Connection::callRepo()");
  if (theRequest.getName().empty()) KELP_FAIL("!getName().empty()", "Empty request");
  if (isParameterSet(parameters::simulate()) && theRequest.isWriteRequest())
    return simulatedReply(theRequest);

  PreparedCall aCall(getConnection());
  if (aCall->prepare("{CALL SYS.REPOSITORY_REST(?, ?)}", ORVEX_StringEncodingType::UTF8) !=
      ORVEX_OK)
    KELP_FAIL("prepare == ORVEX_OK", "Failed to call repository: " << aCall.errorText());

  zqtc_adp::stringstream aJsonStream;
  theRequest.write(aJsonStream);
  RCP<zqtc::string> aJson(new zqtc::string(aJsonStream.str()));
  echoRequest(theRequest.getName(), *aJson);

  RepositoryMessage aMessage;
  aMessage.getJson() = aJson;
  aMessage.getBDataVec() = theRequest.getBDATA();
  aMessage.getCDataVec() = theRequest.getCDATA();

  ORVEX_ParameterMetaData* aMetaData = aCall->getParameterMetaData();
  if (aMetaData == nullptr)
    KELP_FAIL("aMetaData", "Could not retrieve meta data: " << aCall.errorText() << "\n" << *aJson);
  if (aMetaData->getParameterMode(2) != ORVEX_ParameterMetaData::PARAMETER_MODE_OUT ||
      aMetaData->getParameterMode(1) != ORVEX_ParameterMetaData::PARAMETER_MODE_IN)
    KELP_FAIL("parameterModeOut", "Wrong parameter mode");

  RCP<utils::CharBuf> aRequestBuffer = aMessage.toBuffer();
  std::int64_t aRequestLength = static_cast<std::int64_t>(aRequestBuffer->getSize());
  if (aCall->bindParameter(1, ORVEX_HOSTTYPE_BINARY, aRequestBuffer->get(), &aRequestLength,
                           aRequestLength, true) != ORVEX_OK)
    KELP_FAIL("bind 1 == ORVEX_OK", "Failed to bind 1st parameter: " << aCall.errorText());

  char aFirstRead[kFirstReadSize];
  std::int64_t aReplyLength = 0;
  if (aCall->bindParameter(2, ORVEX_HOSTTYPE_BINARY, aFirstRead, &aReplyLength, kFirstReadSize,
                           true) != ORVEX_OK)
    KELP_FAIL("bind 2 == ORVEX_OK", "Failed to bind 2nd parameter:" << aCall.errorText());

  const ORVEX_Retcode aResult = aCall->execute();
  // The request is sent: its text and its framed bytes are not held while
  // the reply is read.
  aRequestBuffer = RCP<utils::CharBuf>();
  aMessage = RepositoryMessage();
  aJson = RCP<zqtc::string>();
  if (aResult == ORVEX_OK || aResult == ORVEX_SUCCESS_WITH_INFO) {
    // The indicator never makes the reader look beyond the array.
    if (aReplyLength < 0 || aReplyLength > kFirstReadSize)
      KELP_FAIL("aReplyLength <= 1024", "Invalid reply length: " << aReplyLength);
    aCall.release();
    FramedBytesInMemory aBytes(aFirstRead);
    return RCP<RepositoryMessage>(
        new RepositoryMessage(readFramedMessage(aBytes, aReplyLength, theParts)));
  }
  if (aResult != ORVEX_DATA_TRUNC)
    KELP_FAIL("execute == ORVEX_OK", "Failed to execute prepared statement: " << aCall.errorText());

  // Longer than the first read: the indicator holds the full length, and
  // the message is read from the statement piece by piece.
  if (aReplyLength <= kFirstReadSize || aReplyLength > std::numeric_limits<std::int32_t>::max())
    KELP_FAIL("aReplyLength > 1024", "Invalid reply length: " << aReplyLength);
  ReplyInStatement aReply(aCall, aReplyLength);
  RCP<RepositoryMessage> aReplyMessage(
      new RepositoryMessage(readFramedMessage(aReply, aReplyLength, theParts)));
  aCall.release();
  return aReplyMessage;
}

}  // namespace RepositoryAccess
