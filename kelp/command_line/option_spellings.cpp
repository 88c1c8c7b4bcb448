// The option spelling table: one row per spelling.
#include "kelp/command_line/option_spellings.h"

#include <cstring>

#include "basisclient/text.h"
#include "kelp/base/names.h"
#include "kelp/base/utils.h"
#include "zqt/base/set.h"

namespace {

struct Spelling {
  const char* itsText;
  const RCP<zqtc::string>& (*itsName)();
};

// Every canonical name as its own spelling, then the further spellings.
#define KELP_SELF_SPELLING(name) {#name, &parameters::name},
const Spelling kSpellings[] = {
    KELP_PARAMETER_NAMES(KELP_SELF_SPELLING)  // 130 canonical names
    {"a", &parameters::abandoned},
    {"ch", &parameters::changeId},
    {"cts", &parameters::changeTrackingStatus},
    {"client", &parameters::clientFormat},
    {"cont", &parameters::contributor},
    {"d", &parameters::debug},
    {"debugKi", &parameters::debugKelpignore},
    {"dU", &parameters::deliveryUnit},
    {"desc", &parameters::description},
    {"eV", &parameters::exportVersion},
    {"f", &parameters::force},
    {"ga", &parameters::getAffectedChanges},
    {"hO", &parameters::historicalObject},
    {"histObj", &parameters::historicalObject},
    {"hV", &parameters::historicalVersion},
    {"histVer", &parameters::historicalVersion},
    {"hints", &parameters::hintsForTranslation},
    {"hist", &parameters::historical},
    {"host", &parameters::hostName},
    {"i", &parameters::inactiveObjects},
    {"iUser", &parameters::inactiveWorkSpaceUser},
    {"inactiveUser", &parameters::inactiveWorkSpaceUser},
    {"iWS", &parameters::inactiveWorkSpace},
    {"iWorkSpace", &parameters::inactiveWorkSpace},
    {"ignoreLock", &parameters::ignoreLockFile},
    {"jreq", &parameters::jsonRequest},
    {"jresp", &parameters::jsonResponse},
    {"l", &parameters::log},
    {"la", &parameters::language},
    {"m", &parameters::mergeTool},
    {"nc", &parameters::noCompare},
    {"noRec", &parameters::noRecursive},
    {"o", &parameters::open},
    {"objectName", &parameters::object},
    {"passWd", &parameters::passWord},
    {"perf", &parameters::perfTrace},
    {"stdIn", &parameters::readFromStdIn},
    {"r", &parameters::released},
    {"resp", &parameters::responsible},
    {"s", &parameters::search},
    {"skey", &parameters::sourceKey},
    {"sourceHost", &parameters::sourceHostName},
    {"sourcePassWd", &parameters::sourcePassWord},
    {"sourceStdIn", &parameters::sourceReadFromStdIn},
    {"sourceUser", &parameters::sourceUserName},
    {"t", &parameters::trace},
    {"targetHost", &parameters::targetHostName},
    {"tkey", &parameters::targetKey},
    {"targetPassWd", &parameters::targetPassWord},
    {"targetStdIn", &parameters::targetReadFromStdIn},
    {"targetUser", &parameters::targetUserName},
    {"textColl", &parameters::textCollection},
    {"textTerm", &parameters::textTerminologyDomain},
    {"user", &parameters::userName},
    {"v", &parameters::verbose},
    {"version_patch", &parameters::versionPatch},
    {"version_sp", &parameters::versionSP},
    {"ws", &parameters::workSpace},
};
#undef KELP_SELF_SPELLING

}  // namespace

bool findParameterName(const zqtc::string& theName, RCP<zqtc::string>& theCanonical) {
  // A walk over the table itself: a lookup makes no copy of the table and
  // makes the name constant of the matching row alone (a run looks up a
  // handful of options). No two spellings are equal without regard to case,
  // so the first match is the only one.
  for (const Spelling& aSpelling : kSpellings) {
    const std::size_t aLength = std::strlen(aSpelling.itsText);
    if (aLength == theName.size() &&
        Basis::memcasecmp(aSpelling.itsText, theName.data(), aLength) == 0) {
      theCanonical = aSpelling.itsName();
      return true;
    }
  }
  return false;
}

RCP<zqtc::string> lookupParameterName(const RCP<zqtc::string>& theName) {
  RCP<zqtc::string> aCanonical;
  if (!findParameterName(theName.getValue(), aCanonical)) {
    KELP_FAIL("it != sParameterMap->end()",
              "The parameter: " << theName.getValue() << " is not supported");
  }
  return aCanonical;
}

bool isPasswordParameter(const zqtc::string& theCanonicalName) {
  return theCanonicalName == parameters::passWord().getValue() ||
         theCanonicalName == parameters::sourcePassWord().getValue() ||
         theCanonicalName == parameters::targetPassWord().getValue();
}

bool isPasswordSpelling(const zqtc::string& theName) {
  RCP<zqtc::string> aCanonical;
  return findParameterName(theName, aCanonical) && isPasswordParameter(aCanonical.getValue());
}

std::uint64_t parameterSpellingCount() {
  zqtc::set<zqtc::string> aSpellings;
  for (const Spelling& aSpelling : kSpellings) {
    aSpellings.insert(utils::toUpper(zqtc::string(aSpelling.itsText)));
  }
  return aSpellings.size();
}
