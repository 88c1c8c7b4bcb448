#include "kelp/repository/repository_response.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "zqt/base/iostream.h"

namespace RepositoryAccess {

namespace {

// True when each error member is absent or a string: their getters
// cannot fail.
bool errorMembersReadable(const json::Object& theObject) {
  for (const char* aName : {"error-arg", "error-code", "error-msg"}) {
    const json::Object::const_iterator aMember = theObject.find(zqtc::string(aName));
    if (aMember != theObject.end() && aMember->second.t != json::JT_STRING) return false;
  }
  return true;
}

void echoTo(zqtc::ostream& theStream, const zqtc::string& theName, const zqtc::string& theText) {
  theStream << "<---------- JSON response: " << theName << '\n'
            << theText << "\nJSON response: " << theName << " ---------->\n";
  theStream.flush();
}

}  // namespace

RepositoryResponse::RepositoryResponse(const RepositoryMessage& theMessage, const char* theName)
    : RepositoryResponse(theMessage, theName, nullptr) {}

RepositoryResponse::RepositoryResponse(const RepositoryMessage& theMessage, const char* theName,
                                       const char* theListName)
    : RepositoryResponse(theMessage, theName, theListName, nullptr) {}

RepositoryResponse::RepositoryResponse(const RepositoryMessage& theMessage, const char* theName,
                                       const char* theListName, const char* theSecondListName)
    : itsName(theName), itsErrorCode("0"), itsJsonText(*theMessage.getJson()) {
  parse(theListName, theSecondListName);
  // The getters' failures show the object: it is read whole for them.
  if (theListName != nullptr && !errorMembersReadable(itsJsonObject)) {
    itsJsonObject.clear();
    parse(nullptr, nullptr);
  }
  readErrorMembers();
  echo();
}

void RepositoryResponse::parse(const char* theListName, const char* theSecondListName) {
  const zqtc::string aNames[2] = {
      zqtc::string(theListName != nullptr ? theListName : ""),
      zqtc::string(theSecondListName != nullptr ? theSecondListName : "")};
  const json::UnreadList aLists[2] = {{aNames[0], itsElements[0]}, {aNames[1], itsElements[1]}};
  const std::size_t aCount = theListName == nullptr ? 0 : theSecondListName == nullptr ? 1 : 2;
  const bool aRead = aCount == 0 ? json::jsonParse(itsJsonText.data(), itsJsonText.size(),
                                                   itsJsonObject, itsJsonAllocator)
                                 : json::jsonParse(itsJsonText.data(), itsJsonText.size(),
                                                   itsJsonObject, itsJsonAllocator, aLists, aCount);
  if (!aRead) {
    // A reply can be megabytes (a deeply nested one was printed whole,
    // 400 KB on standard error): its start tells what it is.
    if (itsJsonText.size() <= shownResponseBytes) {
      KELP_FAIL("jsonParse", "Could not parse response:\n" << itsJsonText << '\n');
    }
    KELP_FAIL("jsonParse", "Could not parse response:\n"
                               << zqtc::string(itsJsonText.data(), shownResponseBytes) << "\n(its "
                               << itsJsonText.size() << " bytes; the first " << shownResponseBytes
                               << " are shown)\n");
  }
  if (aCount < 2) itsElements[1] = json::ListReader();
  if (aCount < 1) itsElements[0] = json::ListReader();
}

void RepositoryResponse::readErrorMembers() {
  const zqtc::string anArg("error-arg");
  const zqtc::string aCode("error-code");
  const zqtc::string aMsg("error-msg");
  if (json::hasMember(itsJsonObject, anArg)) itsErrorArg = json::getString(itsJsonObject, anArg);
  if (json::hasMember(itsJsonObject, aCode)) itsErrorCode = json::getString(itsJsonObject, aCode);
  if (json::hasMember(itsJsonObject, aMsg)) itsErrorMsg = json::getString(itsJsonObject, aMsg);
}

void RepositoryResponse::echo() const {
  if (isParameterSet(parameters::jsonResponse())) echoTo(zqtc::cout(), itsName, itsJsonText);
  if (isParameterSet(parameters::trace())) echoTo(traceLog(), itsName, itsJsonText);
}

}  // namespace RepositoryAccess
