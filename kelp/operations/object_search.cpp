// Searching objects, inactive objects, histories and object types.
#include "kelp/operations/object_search.h"

#include <utility>

#include "kelp/connection/connection.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/record_members.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;
using objects::ObjectId;

namespace {

// From this API version on the repository selects by file suffixes, also
// ones of digits only, given under "suffixes".
constexpr std::int64_t kSuffixListVersion = 2;

constexpr const char* kFindFailure = "Failed to find objects (";
constexpr const char* kListInactiveFailure = "Failed to list inactive objects (";

// The reply of a search: the error members and the list "objects", whose
// elements are read from the reply's text and become object ids only while
// they are visited, one at a time.
class ObjectListReply : public RepositoryResponse {
 public:
  explicit ObjectListReply(const RepositoryMessage& theMessage)
      : RepositoryResponse(theMessage, "ListObjectsResponse", "objects") {
    requiredList(root(), "objects");
  }

  void visitEach(ObjectVisitor& theVisitor) const {
    json::ListReader anElements = elements();
    for (;;) {
      json::Allocator anAllocator;
      json::Value anElement;
      if (!anElements.next(anElement, anAllocator)) return;
      theVisitor.visit(ObjectId(json::asObject(anElement)));
    }
  }
};

// Passes on the objects of one suffix (the filter of old repositories).
class SuffixFilter : public ObjectVisitor {
 public:
  SuffixFilter(const zqtc::string& theSuffix, ObjectVisitor& theNext)
      : itsSuffix(theSuffix), itsNext(theNext) {}
  void visit(const ObjectId& theObject) override {
    if (theObject.getSuffix() == itsSuffix) itsNext.visit(theObject);
  }

 private:
  const zqtc::string& itsSuffix;
  ObjectVisitor& itsNext;
};

// Appends every object it visits.
class Collector : public ObjectVisitor {
 public:
  explicit Collector(zqtc::vector<ObjectId>& theObjects) : itsObjects(theObjects) {}
  void visit(const ObjectId& theObject) override { itsObjects.push_back(theObject); }

 private:
  zqtc::vector<ObjectId>& itsObjects;
};

// A search with Request, the suffix sent as the repository's API version
// allows; theAcceptNoneFound also takes the code "40132".
template <class Request>
void search(const Session& theSession, const zqtc::string& thePackage, const zqtc::string& theName,
            const zqtc::string& theSuffix, bool theAcceptNoneFound, const char* thePrefix,
            ObjectVisitor& theVisitor) {
  const std::int64_t aVersion = Connection::get().getRepositoryAPIVersion();
  const bool aFilterHere = aVersion < kSuffixListVersion && utils::isPositiveInteger(theSuffix);
  ObjectSearch aSearch;
  aSearch.itsPackage = thePackage;
  aSearch.itsName = theName;
  aSearch.itsBySuffix = aVersion >= kSuffixListVersion;
  if (!aFilterHere && !(theSuffix == "*")) aSearch.itsTypes.push_back(theSuffix);
  RCP<RepositoryMessage> aReply = send(Request(theSession, aSearch));
  const ObjectListReply aResponse(*aReply);
  if (!accepted(aResponse) && !(theAcceptNoneFound && hasCode(aResponse, "40132")))
    KELP_REPLY_FAILED("aResponse.getErrorCode() == \"0\"", aResponse, thePrefix);
  if (!aFilterHere) {
    aResponse.visitEach(theVisitor);
    return;
  }
  SuffixFilter aFilter(theSuffix, theVisitor);
  aResponse.visitEach(aFilter);
}

// search into a vector, assigned only when the reply is accepted.
template <class Request>
void searchInto(const Session& theSession, const zqtc::string& thePackage,
                const zqtc::string& theName, const zqtc::string& theSuffix, bool theAcceptNoneFound,
                const char* thePrefix, zqtc::vector<ObjectId>& theObjects) {
  zqtc::vector<ObjectId> aFound;
  Collector aCollector(aFound);
  search<Request>(theSession, thePackage, theName, theSuffix, theAcceptNoneFound, thePrefix,
                  aCollector);
  theObjects = std::move(aFound);
}

void listOwnInactive(const ObjectId& theObject, zqtc::vector<ObjectId>& theObjects) {
  listInactiveObjects(inactiveSession(), theObject.getPackage(), theObject.getName(),
                      theObject.getSuffix(), theObjects);
}

}  // namespace

void findObjects(const Session& theSession, const zqtc::string& thePackage,
                 const zqtc::string& theName, const zqtc::string& theSuffix,
                 zqtc::vector<ObjectId>& theObjects) {
  searchInto<FindObjectsRequest>(theSession, thePackage, theName, theSuffix, false, kFindFailure,
                                 theObjects);
}

void findObjects(const Session& theSession, const zqtc::string& thePackage,
                 const zqtc::string& theName, const zqtc::string& theSuffix,
                 ObjectVisitor& theVisitor) {
  search<FindObjectsRequest>(theSession, thePackage, theName, theSuffix, false, kFindFailure,
                             theVisitor);
}

void findObjectsInPackage(const Session& theSession, const zqtc::string& thePackage,
                          zqtc::vector<ObjectId>& theObjects) {
  findObjects(theSession, thePackage, zqtc::string("*"), zqtc::string("*"), theObjects);
}

void listInactiveObjects(const Session& theSession, const zqtc::string& thePackage,
                         const zqtc::string& theName, const zqtc::string& theSuffix,
                         zqtc::vector<ObjectId>& theObjects) {
  searchInto<ListInactiveObjectsRequest>(theSession, thePackage, theName, theSuffix, true,
                                         kListInactiveFailure, theObjects);
}

void listInactiveObjects(const Session& theSession, const zqtc::string& thePackage,
                         const zqtc::string& theName, const zqtc::string& theSuffix,
                         ObjectVisitor& theVisitor) {
  search<ListInactiveObjectsRequest>(theSession, thePackage, theName, theSuffix, true,
                                     kListInactiveFailure, theVisitor);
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
