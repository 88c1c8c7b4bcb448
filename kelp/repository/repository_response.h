// The common part of every repository reply: its JSON text parsed by the
// tool's one JSON reader (with its nesting limit) and the three error
// members every reply carries, "error-code" ("0" when absent), "error-msg"
// and "error-arg" (empty when absent). The derived responses read their
// payload from the parsed object.
//
// A reply whose text is not a JSON object fails with "Could not parse
// response:\n", the text and "\n"; a text longer than shownResponseBytes
// is shown by its first shownResponseBytes and a line with its length
// ("(its N bytes; the first 1000 are shown)"). A member of the wrong type, or a missing
// required one, fails with the getter's message. A reply with another
// error code is read like any other: the operation checks the code. With
// the flag "jsonResponse" the text is echoed to standard output, with
// "trace" to the trace log. Responses live on the caller's stack and are
// never copied.
//
// A response of a long list leaves the list unread at first (its text is
// checked all the same) and reads its elements one at a time, so that the
// reply is held as its text alone.
#pragma once

#include <cstddef>

#include "kelp/json/json.h"
#include "kelp/repository/repository_message.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

// The bytes of an unparsable reply that its failure message shows.
inline constexpr std::size_t shownResponseBytes = 1000;

class RepositoryResponse {
 public:
  RepositoryResponse(const RepositoryMessage& theMessage, const char* theName);
  // The member theListName of the reply, when it is a list, is left for
  // elements() to read; root() holds an empty list for it. The error
  // members fail as in the other form, showing the whole object.
  RepositoryResponse(const RepositoryMessage& theMessage, const char* theName,
                     const char* theListName);
  // Both lists left unread; elements(1) reads the second.
  RepositoryResponse(const RepositoryMessage& theMessage, const char* theName,
                     const char* theListName, const char* theSecondListName);
  RepositoryResponse(const RepositoryResponse&) = delete;
  RepositoryResponse& operator=(const RepositoryResponse&) = delete;

  const zqtc::string& getErrorCode() const noexcept { return itsErrorCode; }
  const zqtc::string& getErrorMsg() const noexcept { return itsErrorMsg; }
  const zqtc::string& getErrorArg() const noexcept { return itsErrorArg; }
  const zqtc::string& getJsonText() const noexcept { return itsJsonText; }
  const zqtc::string& getName() const noexcept { return itsName; }

 protected:
  const json::Object& root() const noexcept { return itsJsonObject; }
  // The elements of the list left unread (theIndex 1: of the second), from
  // the first on each call; none when the member is absent or no list, or
  // for the form that reads the whole reply.
  json::ListReader elements(int theIndex = 0) const noexcept { return itsElements[theIndex]; }

 private:
  void parse(const char* theListName, const char* theSecondListName);
  void readErrorMembers();
  void echo() const;

  zqtc::string itsName;
  json::Allocator itsJsonAllocator;  // owns everything itsJsonObject refers to
  json::Object itsJsonObject;
  json::ListReader itsElements[2];  // read in itsJsonText
  zqtc::string itsErrorArg;
  zqtc::string itsErrorCode;
  zqtc::string itsErrorMsg;
  zqtc::string itsJsonText;
};

}  // namespace RepositoryAccess
