// The common part of every repository reply: its JSON text parsed by the
// tool's one JSON reader (with its nesting limit) and the three error
// members every reply carries, "error-code" ("0" when absent), "error-msg"
// and "error-arg" (empty when absent). The derived responses read their
// payload from the parsed object.
//
// A reply whose text is not a JSON object fails with "Could not parse
// response:\n", the text and "\n"; a member of the wrong type, or a missing
// required one, fails with the getter's message. A reply with another
// error code is read like any other: the operation checks the code. With
// the flag "jsonResponse" the text is echoed to standard output, with
// "trace" to the trace log. Responses live on the caller's stack and are
// never copied.
#pragma once

#include "kelp/json/json.h"
#include "kelp/repository/repository_message.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

class RepositoryResponse {
 public:
  RepositoryResponse(const RepositoryMessage& theMessage, const char* theName);
  RepositoryResponse(const RepositoryResponse&) = delete;
  RepositoryResponse& operator=(const RepositoryResponse&) = delete;

  const zqtc::string& getErrorCode() const noexcept { return itsErrorCode; }
  const zqtc::string& getErrorMsg() const noexcept { return itsErrorMsg; }
  const zqtc::string& getErrorArg() const noexcept { return itsErrorArg; }
  const zqtc::string& getJsonText() const noexcept { return itsJsonText; }
  const zqtc::string& getName() const noexcept { return itsName; }

 protected:
  const json::Object& root() const noexcept { return itsJsonObject; }

 private:
  zqtc::string itsName;
  json::Allocator itsJsonAllocator;  // owns everything itsJsonObject refers to
  json::Object itsJsonObject;
  zqtc::string itsErrorArg;
  zqtc::string itsErrorCode;
  zqtc::string itsErrorMsg;
  zqtc::string itsJsonText;
};

}  // namespace RepositoryAccess
