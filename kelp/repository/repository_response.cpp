#include "kelp/repository/repository_response.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "zqt/base/iostream.h"

namespace RepositoryAccess {

namespace {

void echo(zqtc::ostream& theStream, const zqtc::string& theName, const zqtc::string& theText) {
  theStream << "<---------- JSON response: " << theName << '\n'
            << theText << "\nJSON response: " << theName << " ---------->\n";
  theStream.flush();
}

}  // namespace

RepositoryResponse::RepositoryResponse(const RepositoryMessage& theMessage, const char* theName)
    : itsName(theName), itsErrorCode("0") {
  const zqtc::string& aText = *theMessage.getJson();
  if (!json::jsonParse(aText.data(), aText.size(), itsJsonObject, itsJsonAllocator))
    KELP_FAIL("jsonParse", "Could not parse response:\n" << aText << '\n');
  const zqtc::string anArg("error-arg");
  const zqtc::string aCode("error-code");
  const zqtc::string aMsg("error-msg");
  if (json::hasMember(itsJsonObject, anArg)) itsErrorArg = json::getString(itsJsonObject, anArg);
  if (json::hasMember(itsJsonObject, aCode)) itsErrorCode = json::getString(itsJsonObject, aCode);
  if (json::hasMember(itsJsonObject, aMsg)) itsErrorMsg = json::getString(itsJsonObject, aMsg);
  itsJsonText = aText;
  if (isParameterSet(parameters::jsonResponse())) echo(zqtc::cout(), itsName, itsJsonText);
  if (isParameterSet(parameters::trace())) echo(traceLog(), itsName, itsJsonText);
}

}  // namespace RepositoryAccess
