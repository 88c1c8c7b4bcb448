// Searching objects, inactive objects, histories and object types.
#include "kelp/operations/object_search.h"

#include "kelp/connection/connection.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;
using objects::ObjectId;

namespace {

// From this API version on the repository selects by file suffixes, also
// ones of digits only, given under "suffixes".
constexpr std::int64_t kSuffixListVersion = 2;

// A search with Request, the suffix sent as the repository's API version
// allows; theAcceptNoneFound also takes the code "40132".
template <class Request>
void search(const Session& theSession, const zqtc::string& thePackage, const zqtc::string& theName,
            const zqtc::string& theSuffix, bool theAcceptNoneFound, const char* thePrefix,
            zqtc::vector<ObjectId>& theObjects) {
  const std::int64_t aVersion = Connection::get().getRepositoryAPIVersion();
  const bool aFilterHere = aVersion < kSuffixListVersion && utils::isPositiveInteger(theSuffix);
  ObjectSearch aSearch;
  aSearch.itsPackage = thePackage;
  aSearch.itsName = theName;
  aSearch.itsBySuffix = aVersion >= kSuffixListVersion;
  if (!aFilterHere && !(theSuffix == "*")) aSearch.itsTypes.push_back(theSuffix);
  RCP<RepositoryMessage> aReply = send(Request(theSession, aSearch));
  ListObjectsResponse aResponse(*aReply);
  if (!accepted(aResponse) && !(theAcceptNoneFound && hasCode(aResponse, "40132")))
    KELP_REPLY_FAILED("aResponse.getErrorCode() == \"0\"", aResponse, thePrefix);
  if (!aFilterHere) {
    theObjects = aResponse.itsObjects;
    return;
  }
  for (const ObjectId& anObject : aResponse.itsObjects)
    if (anObject.getSuffix() == theSuffix) theObjects.push_back(anObject);
}

void listOwnInactive(const ObjectId& theObject, zqtc::vector<ObjectId>& theObjects) {
  listInactiveObjects(inactiveSession(), theObject.getPackage(), theObject.getName(),
                      theObject.getSuffix(), theObjects);
}

}  // namespace

void findObjects(const Session& theSession, const zqtc::string& thePackage,
                 const zqtc::string& theName, const zqtc::string& theSuffix,
                 zqtc::vector<ObjectId>& theObjects) {
  search<FindObjectsRequest>(theSession, thePackage, theName, theSuffix, false,
                             "Failed to find objects (", theObjects);
}

void findObjectsInPackage(const Session& theSession, const zqtc::string& thePackage,
                          zqtc::vector<ObjectId>& theObjects) {
  findObjects(theSession, thePackage, zqtc::string("*"), zqtc::string("*"), theObjects);
}

void listInactiveObjects(const Session& theSession, const zqtc::string& thePackage,
                         const zqtc::string& theName, const zqtc::string& theSuffix,
                         zqtc::vector<ObjectId>& theObjects) {
  search<ListInactiveObjectsRequest>(theSession, thePackage, theName, theSuffix, true,
                                     "Failed to list inactive objects (", theObjects);
}

void listInactiveObjectsInPackage(const Session& theSession, const zqtc::string& thePackage,
                                  zqtc::vector<ObjectId>& theObjects) {
  listInactiveObjects(theSession, thePackage, zqtc::string("*"), zqtc::string("*"), theObjects);
}

void listAllInactiveObjects(const Session& theSession, zqtc::vector<ObjectId>& theObjects) {
  listInactiveObjects(theSession, zqtc::string(), zqtc::string("*"), zqtc::string("*"), theObjects);
}

void readInactiveObjectMetadata(const ObjectId& theObject, objects::ObjectMetaData& theMetaData,
                                objects::ObjectVersion& theVersion) {
  zqtc::vector<ObjectId> aFound;
  listOwnInactive(theObject, aFound);
  if (aFound.size() != 1)
    KELP_FAIL("aObjects.size() == 1",
              "Failed to read inactive object meta data. Exactly one inactive object "
                  << theObject.getName() << "." << theObject.getSuffix() << " in package "
                  << theObject.getPackage() << " expected, but found " << aFound.size()
                  << " (possible reason: outdated Repository w/out support for number suffixes "
                     "such as \"1\").");
  theMetaData = aFound[0].getMetaData();
  theVersion = aFound[0].getVersion();
}

void listHistory(const ObjectId& theObject, zqtc::vector<HistoryEntry>& theEntries) {
  RCP<RepositoryMessage> aReply = send(ListHistoryRequest(theObject));
  ListHistoryResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to list history (");
  theEntries = aResponse.itsHistory;
}

void findHistoryEntry(const ObjectId& theObject, std::int32_t theVersionNr,
                      HistoryEntry& theEntry) {
  zqtc::vector<HistoryEntry> anEntries;
  listHistory(theObject, anEntries);
  for (const HistoryEntry& anEntry : anEntries) {
    if (anEntry.itsVersionNr == theVersionNr) {
      theEntry = anEntry;
      return;
    }
  }
}

void listAllObjectTypes(zqtc::vector<ObjectType>& theTypes) {
  RCP<RepositoryMessage> aReply = send(ListAllObjectTypesRequest(zqtc::string("1")));
  ListAllObjectTypesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to list all object types (");
  theTypes = aResponse.itsObjectTypes;
}

void listObjectTypeSuffixes(zqtc::set<zqtc::string>& theSuffixes) {
  zqtc::vector<ObjectType> aTypes;
  listAllObjectTypes(aTypes);
  for (const ObjectType& aType : aTypes)
    if (aType.itsUseCData) theSuffixes.insert(aType.itsFileExtension);
}

}  // namespace repofun

namespace objects {

bool hasInactiveVersion(const ObjectId& theObject) {
  zqtc::vector<ObjectId> aFound;
  repofun::listInactiveObjects(repofun::inactiveSession(), theObject.getPackage(),
                               theObject.getName(), theObject.getSuffix(), aFound);
  return aFound.size() == 1;
}

}  // namespace objects
