#include "kelp/repository/repository_request.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/json/json.h"
#include "kelp/objects/json_text.h"

namespace RepositoryAccess {

RepositoryRequest::~RepositoryRequest() = default;

Attachments RepositoryRequest::getCDATA() const { return Attachments(); }
Attachments RepositoryRequest::getBDATA() const { return Attachments(); }

zqtc::ostream& RepositoryRequest::writeSession(zqtc::ostream& theStream,
                                               const Session& theSession) {
  switch (theSession.itsType) {
    case Session::active:
      return theStream << "{\"sessionType\":\"1\"}";
    case Session::inactive:
      theStream << "{\"sessionType\":\"2\",\"owner\":\"";
      json::writeString(theStream, theSession.itsOwner);
      theStream << "\",\"workspace\":\"";
      json::writeString(theStream, sentWorkSpaceName(theSession.itsWorkSpace));
      return theStream << "\"}";
    case Session::historical:
      theStream << "{\"sessionType\":\"4\",\"timestamp\":\"";
      json::writeString(theStream, theSession.itsTimestamp);
      return theStream << "\"}";
    default:
      KELP_FAIL("session type 1, 2 or 4",
                "Invalid session type (must be active = 1, inactive = 2 or historical = 4): "
                    << theSession.itsType);
  }
}

RequestBody::RequestBody(zqtc::ostream& theStream, const char* theAction, const char* theWhat)
    : itsStream(theStream) {
  itsStream << "{\"action\":\"" << theAction << "\",\"what\":\"" << theWhat << '"';
}

zqtc::ostream& RequestBody::member(const char* theName) {
  itsStream << itsSeparator << '"' << theName << "\":";
  itsSeparator = ",";
  return itsStream;
}

RequestBody& RequestBody::withBlank() {
  itsSeparator = ", ";
  return *this;
}

RequestBody& RequestBody::text(const char* theName, const zqtc::string& theValue) {
  member(theName) << '"';
  json::writeString(itsStream, theValue);
  itsStream << '"';
  return *this;
}

RequestBody& RequestBody::optionalText(const char* theName, const zqtc::string& theValue) {
  return theValue.empty() ? *this : text(theName, theValue);
}

RequestBody& RequestBody::rawText(const char* theName, const zqtc::string& theValue) {
  member(theName) << '"';
  objects::writeRawText(itsStream, theValue);
  itsStream << '"';
  return *this;
}

RequestBody& RequestBody::optionalRawText(const char* theName, const zqtc::string& theValue) {
  return theValue.empty() ? *this : rawText(theName, theValue);
}

RequestBody& RequestBody::flag(const char* theName, bool theValue) {
  member(theName) << (theValue ? "\"1\"" : "\"0\"");
  return *this;
}

RequestBody& RequestBody::constant(const char* theName, const char* theJson) {
  member(theName) << theJson;
  return *this;
}

RequestBody& RequestBody::session(const Session& theSession) {
  RepositoryRequest::writeSession(member("session"), theSession);
  return *this;
}

RequestBody& RequestBody::object(const char* theName, const objects::ObjectId& theObject) {
  member(theName) << theObject;
  return *this;
}

RequestBody& RequestBody::metadata(const char* theName,
                                   const objects::ObjectMetaData& theMetaData) {
  member(theName) << theMetaData;
  return *this;
}

RequestBody& RequestBody::version(const char* theName, const objects::ObjectVersion& theVersion) {
  member(theName) << theVersion;
  return *this;
}

RequestBody& RequestBody::texts(const char* theName, const zqtc::vector<zqtc::string>& theTexts) {
  member(theName) << '[';
  for (std::size_t i = 0; i < theTexts.size(); ++i) {
    if (i > 0) itsStream << ",\n";
    itsStream << '"';
    json::writeString(itsStream, theTexts[i]);
    itsStream << '"';
  }
  itsStream << ']';
  return *this;
}

RequestBody& RequestBody::objects(const char* theName,
                                  const zqtc::vector<objects::ObjectId>& theObjects) {
  member(theName) << '[';
  for (std::size_t i = 0; i < theObjects.size(); ++i) {
    if (i > 0) itsStream << ",\n";
    itsStream << theObjects[i];
  }
  itsStream << ']';
  return *this;
}

void RequestBody::end() { itsStream << '}'; }

const char* winFormat() {
  const bool aUnix =
      isParameterSet(parameters::lineEnd()) &&
      utils::equalsIgnoreCase(getParameterValue(parameters::lineEnd()), zqtc::string("UNIX"));
  return aUnix ? "0" : "1";
}

const zqtc::string& sentWorkSpaceName(const zqtc::string& theWorkSpace) {
  return objects::repositoryWorkSpaceName(theWorkSpace);
}

}  // namespace RepositoryAccess
