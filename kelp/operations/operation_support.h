// What every repository operation shares: sending its request through the
// held connection, the sessions it acts in, and its failure text (the
// operation's prefix, the reply's error code, "): ", its error message,
// ": " and its error argument, nothing added). A reply is accepted when its
// error code is exactly the one byte "0". One thread only.
#pragma once

#include "kelp/base/rcp.h"
#include "kelp/base/utils.h"
#include "kelp/repository/framed_message_reader.h"
#include "kelp/repository/repository_message.h"
#include "kelp/repository/repository_request.h"
#include "kelp/repository/repository_response.h"

namespace repofun {

// The reply to theRequest (in simulation mode a write request's is the
// local success reply); "RCP nullpointer exception" without a connection.
// theParts (may be null) decides what the message keeps of each attachment
// part (framed_message_reader.h).
RCP<RepositoryAccess::RepositoryMessage> send(const RepositoryAccess::RepositoryRequest& theRequest,
                                              RepositoryAccess::PartHandler* theParts = nullptr);

inline bool accepted(const RepositoryAccess::RepositoryResponse& theResponse) {
  return theResponse.getErrorCode() == "0";
}
inline bool hasCode(const RepositoryAccess::RepositoryResponse& theResponse, const char* theCode) {
  return theResponse.getErrorCode() == theCode;
}

// theNew, or theCurrent where theNew is the marker "__unset__" of an update
// that keeps the repository's value.
inline const zqtc::string& unlessUnset(const zqtc::string& theNew, const zqtc::string& theCurrent) {
  return theNew == "__unset__" ? theCurrent : theNew;
}

// The active session.
RepositoryAccess::Session activeSession();
// The inactive session of the connected user in the open workspace; needs
// both ("RCP nullpointer exception").
RepositoryAccess::Session inactiveSession();

}  // namespace repofun

// Raises the operation's failure for theResponse: the streamed prefix, then
// the error code, "): ", the message, ": " and the argument.
#define KELP_REPLY_FAILED(condition, theResponse, prefix)                     \
  KELP_FAIL(condition, prefix << (theResponse).getErrorCode()                 \
                              << "): " << (theResponse).getErrorMsg() << ": " \
                              << (theResponse).getErrorArg())

// Raises the failure unless the reply is accepted.
#define KELP_REQUIRE_ACCEPTED(theResponse, prefix)                                 \
  do {                                                                             \
    if (!repofun::accepted(theResponse))                                           \
      KELP_REPLY_FAILED("aResponse.getErrorCode() == \"0\"", theResponse, prefix); \
  } while (false)
