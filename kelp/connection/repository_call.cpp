// One call of the repository procedure: simulation of write requests, the
// request echo, the prepared statement of the call with its two binary
// parameters, and the reply read once into 1,024 bytes or again at its
// full length. A long reply is held twice at most: the statement, which
// holds it too, is released before the message is read from it.
#include <cstdint>
#include <limits>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "kelp/connection/connection.h"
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

RCP<RepositoryMessage> Connection::callRepo(const RepositoryRequest& theRequest) {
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
    return RCP<RepositoryMessage>(
        new RepositoryMessage(RepositoryMessage::fromBuffer(aFirstRead, aReplyLength)));
  }
  if (aResult != ORVEX_DATA_TRUNC)
    KELP_FAIL("execute == ORVEX_OK", "Failed to execute prepared statement: " << aCall.errorText());

  // Longer than the first read: the indicator holds the full length.
  if (aReplyLength <= kFirstReadSize || aReplyLength > std::numeric_limits<std::int32_t>::max())
    KELP_FAIL("aReplyLength > 1024", "Invalid reply length: " << aReplyLength);
  const std::int64_t aFullLength = aReplyLength;
  RCP<utils::CharBuf> aReply(new utils::CharBuf(static_cast<std::uint64_t>(aFullLength)));
  aCall->getObject(2, ORVEX_HOSTTYPE_BINARY, aReply->get(), &aReplyLength, aFullLength, true);
  if (aCall->error())
    KELP_FAIL("!error", "Failed to execute prepared statement: " << aCall.errorText());
  if (aReplyLength < 0 || aReplyLength > aFullLength)
    KELP_FAIL("aReplyLength <= aFullLength", "Invalid reply length: " << aReplyLength);
  // The statement holds the reply as well: with it released the reply is
  // held twice at most, here and in the parts the message takes from it.
  aCall.release();
  return RCP<RepositoryMessage>(
      new RepositoryMessage(RepositoryMessage::fromBuffer(aReply->get(), aReplyLength)));
}

}  // namespace RepositoryAccess
