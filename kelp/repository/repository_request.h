// The requests of the repository protocol: what a repository operation
// asks of the repository, as the operation's name, a JSON body and the text
// and binary attachments that travel with it. The call asks a request for
// these four things and nothing else.
//
// Every body is one JSON object without blanks or line breaks: "action" and
// "what" with fixed values, then the request's members in a fixed order,
// texts escaped by json::writeString, flags as "1" or "0", lists written
// "[a,\nb]", optional members left out (comma included) when empty. The
// texts the repository takes as they stand (status words, activation modes,
// times) are written byte for byte but for the bytes that would end the
// string (objects/json_text.h). A workspace named "__empty__" is sent as
// the empty text.
//
// A read request only reads the repository; a write request changes it (in
// simulation the call answers it locally). Requests copy the values they
// are given; attachments are shared through RCP. One thread only.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/objects/object_id.h"
#include "kelp/repository/repository_message.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

// The repository session a request acts in.
struct Session {
  static constexpr std::int32_t active = 1;
  static constexpr std::int32_t inactive = 2;
  static constexpr std::int32_t historical = 4;

  // The active session.
  Session() = default;
  // The inactive session of theOwner's workspace theWorkSpace.
  Session(const zqtc::string& theOwner, const zqtc::string& theWorkSpace)
      : itsType(inactive), itsOwner(theOwner), itsWorkSpace(theWorkSpace) {}
  // The historical session at theTimestamp.
  explicit Session(const zqtc::string& theTimestamp)
      : itsType(historical), itsTimestamp(theTimestamp) {}

  std::int32_t itsType = active;
  zqtc::string itsOwner;
  zqtc::string itsWorkSpace;
  zqtc::string itsTimestamp;
};

class RepositoryRequest {
 public:
  virtual ~RepositoryRequest();
  // Writes the whole body, brace to brace; the same text on every call.
  virtual void write(zqtc::ostream& theStream) const = 0;
  // The request's name, distinct for every class, never empty.
  virtual const zqtc::string& getName() const = 0;
  // The text and binary attachments, a new vector on each call; none by
  // default.
  virtual Attachments getCDATA() const;
  virtual Attachments getBDATA() const;
  // True for the requests that change the repository.
  virtual bool isWriteRequest() const noexcept = 0;

  // Writes theSession as its JSON object; a type other than 1, 2 or 4
  // fails with "Invalid session type (must be active = 1, inactive = 2 or
  // historical = 4): " and the type.
  static zqtc::ostream& writeSession(zqtc::ostream& theStream, const Session& theSession);
};

class RepositoryReadRequest : public RepositoryRequest {
 public:
  bool isWriteRequest() const noexcept final { return false; }
};

class RepositoryWriteRequest : public RepositoryRequest {
 public:
  bool isWriteRequest() const noexcept final { return true; }
};

// The body writer the requests share: opens the object with "action" and
// "what" and adds one member per call, each after a comma.
class RequestBody {
 public:
  RequestBody(zqtc::ostream& theStream, const char* theAction, const char* theWhat);
  RequestBody(const RequestBody&) = delete;
  RequestBody& operator=(const RequestBody&) = delete;

  RequestBody& text(const char* theName, const zqtc::string& theValue);
  // Left out when theValue is empty.
  RequestBody& optionalText(const char* theName, const zqtc::string& theValue);
  // Written as it stands but for the bytes that would end the string.
  RequestBody& rawText(const char* theName, const zqtc::string& theValue);
  RequestBody& optionalRawText(const char* theName, const zqtc::string& theValue);
  RequestBody& flag(const char* theName, bool theValue);
  // theJson exactly, such as "\"1\"" or "[]".
  RequestBody& constant(const char* theName, const char* theJson);
  RequestBody& session(const Session& theSession);
  RequestBody& object(const char* theName, const objects::ObjectId& theObject);
  RequestBody& metadata(const char* theName, const objects::ObjectMetaData& theMetaData);
  RequestBody& version(const char* theName, const objects::ObjectVersion& theVersion);
  RequestBody& texts(const char* theName, const zqtc::vector<zqtc::string>& theTexts);
  RequestBody& objects(const char* theName, const zqtc::vector<objects::ObjectId>& theObjects);
  // A member name with its colon; the caller writes the value.
  zqtc::ostream& member(const char* theName);
  // The separator written before the next member (", " for the few bodies
  // that have a blank there).
  RequestBody& withBlank();
  // Writes the closing brace.
  void end();

 private:
  zqtc::ostream& itsStream;
  const char* itsSeparator = ",";
};

// "lineEnd" compared with UNIX ignoring case: "0" when it matches, "1"
// otherwise (unset included).
const char* winFormat();

// The workspace as the repository names it ("__empty__" as the empty text).
const zqtc::string& sentWorkSpaceName(const zqtc::string& theWorkSpace);

}  // namespace RepositoryAccess
