// Reading object contents and metadata from the repository.
#include "kelp/operations/object_reading.h"

#include <optional>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/progress.h"
#include "kelp/operations/base_operations.h"
#include "kelp/operations/operation_support.h"
#include "kelp/operations/staged_attachments.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/responses.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace repofun {

using namespace RepositoryAccess;
using objects::ObjectId;
using objects::ObjectMetaData;
using objects::ObjectVersion;

namespace {

// The first schema version that reads many objects in one request.
constexpr std::int32_t kBulkReadSchemaVersion = 38;

bool isPropertiesFile(const ObjectId& theObject) { return theObject.getSuffix() == "properties"; }

// theObject with theVersion as the version its request names.
ObjectId withVersion(const ObjectId& theObject, const ObjectVersion& theVersion) {
  ObjectId anObject = theObject;
  anObject.getVersion() = theVersion;
  return anObject;
}

// The deletion record of version id theVersionId (type historical).
ObjectMetaData deletionRecord(std::int32_t theVersionId) {
  ObjectMetaData aMetaData;
  aMetaData.itsType = objects::historicalVersion;
  aMetaData.itsIsDeletion = true;
  aMetaData.itsVersionId = theVersionId;
  return aMetaData;
}

ObjectVersion historicalVersion(std::int32_t theNumber) {
  ObjectVersion aVersion;
  aVersion.itsVersionType = objects::historicalVersion;
  aVersion.itsVersionNr = theNumber;
  return aVersion;
}

// The failure of a bulk read that did not read every object: the reply's
// error, the count read and the error objects, the first shownErrorObjects
// of them, with a line that says where the others are when there are more.
[[noreturn]] void failBulkRead(const ReadObjectsResponse& theResponse, std::size_t theAsked) {
  zqtc_adp::stringstream aErrors;
  std::size_t aShown = 0;
  theResponse.forEachErrorObject([&](const ObjectId& anError) {
    aErrors << "\n"
            << anError.getName() << "." << anError.getSuffix() << " ("
            << anError.getError().itsErrorCode << "): " << anError.getError().itsErrorMsg << ": "
            << anError.getError().itsErrorArg;
    return ++aShown < shownErrorObjects;
  });
  const std::size_t anErrors = theResponse.errorCount();
  if (anErrors > aShown) {
    aErrors << "\n(the first " << aShown << " of " << anErrors << " are shown; "
            << (isParameterSet(parameters::trace()) ? "the reply in the trace log lists them all)"
                                                    : "with --trace the trace log holds the reply, "
                                                      "which lists them all)");
  }
  KELP_FAIL("aResponse.getErrorCode() == \"0\"",
            "Failed to read objects ("
                << theResponse.getErrorCode() << "): " << theResponse.getErrorMsg() << ": "
                << theResponse.getErrorArg() << "\nSuccessfuly read "
                << theResponse.successfulCount() << " of " << theAsked
                << " objects.\nError objects (" << anErrors << "):" << aErrors.str() << "\n");
}

// The failure of a text that is no UTF-8 of one- and two-byte characters,
// with theError, the conversion's own, as its cause.
[[noreturn]] void failConversion(const ObjectId& theObject, const zqtc::exception& theError) {
  zqtc_adp::stringstream aMessage;
  aMessage << "Could not convert CDATA of object " << theObject << " from UTF-8 to Latin-1";
  utils::assertionFailed("utf8ToLatin1", __FILE__, __LINE__, aMessage, theError);
}

// theText, the staged text of a properties file, converted as
// contentFromAttachments converts one in memory, into a staged content of
// its own.
Content convertedStagedText(const StagedContent& theText, ContentStaging& theStaging,
                            const ObjectId& theObject) {
  RCP<StagedContentWriter> aWriter = theStaging.begin();
  utils::Latin1FromUTF8 aConversion;
  zqtc::string aConverted;
  StagedContentReader aReader(theText);
  std::size_t aCount = 0;
  while (const char* aPiece = aReader.next(aCount)) {
    aConverted.clear();
    try {
      aConversion.convert(aPiece, aCount, aConverted);
    } catch (const zqtc::exception& theError) {
      failConversion(theObject, theError);
    }
    aWriter->append(aConverted.data(), aConverted.size());
  }
  return Content(aWriter->finish());
}

// The content of pair thePair (0-based) of a reply, whose attachments in
// the message are theText and theBinary: contentFromAttachments, a staged
// part standing where the message holds its empty stand-in.
Content contentOfPair(const StagedAttachments* theStaged, std::size_t thePair,
                      const RCP<zqtc::string>& theText, const RCP<zqtc::string>& theBinary,
                      bool theIsPropertiesFile, const ObjectId& theObject) {
  if (theStaged != nullptr) {
    const auto aTextPart = static_cast<std::int32_t>(2 * thePair + 1);
    if (const RCP<StagedContent> aText = theStaged->staged(aTextPart); !aText.isNull()) {
      return theIsPropertiesFile ? convertedStagedText(*aText, theStaged->staging(), theObject)
                                 : Content(aText);
    }
    if (theText->empty()) {
      if (const RCP<StagedContent> aBinary = theStaged->staged(aTextPart + 1); !aBinary.isNull())
        return Content(aBinary);
    }
  }
  return contentFromAttachments(theText, theBinary, theIsPropertiesFile, theObject);
}

// The content of theObject's version theVersion and its metadata, its
// parts staged with theStaging (may be null).
Content readContentOf(const ObjectId& theObject, const ObjectVersion& theVersion,
                      ObjectMetaData& theMetaData, ContentStaging* theStaging) {
  std::optional<StagedAttachments> aHandler;
  if (theStaging != nullptr) aHandler.emplace(*theStaging);
  StagedAttachments* const aStaged = aHandler ? &*aHandler : nullptr;
  RCP<RepositoryMessage> aReply =
      send(ReadObjectRequest(activeSession(), withVersion(theObject, theVersion)), aStaged);
  GetObjectResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to read object \"" << theObject.getName() << "."
                                                              << theObject.getSuffix() << "\" (");
  Content aContent = contentOfPair(aStaged, 0, aReply->getCDATA(), aReply->getBDATA(),
                                   isPropertiesFile(theObject), theObject);
  theMetaData = aResponse.itsMetaData;
  return aContent;
}

// theMetaData may be null: the metadata is not kept then; theStaging too.
void readBulk(const Session& theSession, const zqtc::vector<ObjectId>& theObjects,
              Contents& theContents, MetaDataMap* theMetaData, ContentStaging* theStaging) {
  std::optional<StagedAttachments> aHandler;
  if (theStaging != nullptr) aHandler.emplace(*theStaging);
  StagedAttachments* const aStaged = aHandler ? &*aHandler : nullptr;
  RCP<RepositoryMessage> aReply = send(ReadObjectsRequest(theSession, theObjects), aStaged);
  const ReadObjectsResponse aResponse(*aReply);
  const std::size_t aRead = aResponse.successfulCount();
  if (!accepted(aResponse) || aRead != theObjects.size())
    failBulkRead(aResponse, theObjects.size());
  const Attachments& aTexts = aReply->getCDataVec();
  const Attachments& aBinaries = aReply->getBDataVec();
  if (aTexts.size() != aRead)
    KELP_FAIL("aCDataVec.size() == n",
              "Not all objects attached as CDATA to the Repository REST response (expected: "
                  << aRead << ", got: " << aTexts.size() << ")");
  if (aBinaries.size() != aRead)
    KELP_FAIL("aBDataVec.size() == n",
              "Not all objects attached as BDATA to the Repository REST response (expected: "
                  << aRead << ", got: " << aBinaries.size() << ")");
  // Each object is made from its element as its content is taken, and
  // dropped after: the reply's objects are never held all at once.
  std::size_t i = 0;
  aResponse.forEachSuccessfulObject([&](const ObjectId& anObject) {
    const Content aContent =
        contentOfPair(aStaged, i, aTexts[i], aBinaries[i], isPropertiesFile(anObject), anObject);
    theContents.try_emplace(anObject.getWorkSpaceFileName(), aContent);
    if (theMetaData != nullptr)
      theMetaData->try_emplace(anObject.getWorkSpaceFileName(), anObject.getMetaData());
    return ++i < aRead;
  });
}

// readObjects; theMetaData and theStaging may be null.
void readInto(const Session& theSession, const zqtc::vector<ObjectId>& theObjects, bool theBulk,
              Contents& theContents, MetaDataMap* theMetaData, ContentStaging* theStaging) {
  if (theObjects.empty()) return;
  if (theBulk) {
    readBulk(theSession, theObjects, theContents, theMetaData, theStaging);
    return;
  }
  Progress aProgress("Reading", theObjects.size());
  for (const ObjectId& anObject : theObjects) {
    aProgress.step();
    ObjectMetaData aMetaData;
    const Content aContent = readContentOf(anObject, anObject.getVersion(), aMetaData, theStaging);
    theContents.try_emplace(anObject.getWorkSpaceFileName(), aContent);
    if (theMetaData != nullptr)
      theMetaData->try_emplace(anObject.getWorkSpaceFileName(), aMetaData);
  }
}

// Every entry of theFrom that theTo lacks; theFrom is left empty or as it
// was (a whole map moves when theTo is empty).
template <class Map>
void insertAll(Map& theFrom, Map& theTo) {
  if (theTo.empty()) {
    theTo.swap(theFrom);
    return;
  }
  for (const auto& anEntry : theFrom) theTo.try_emplace(anEntry.first, anEntry.second);
}

// readContentsByVersionType; theMetaData and theStaging may be null.
void readByVersionType(const zqtc::vector<ObjectId>& theObjects, Contents& theContents,
                       MetaDataMap* theMetaData, ContentStaging* theStaging) {
  zqtc::vector<ObjectId> anActive, anInactive, aHistorical;
  for (const ObjectId& anObject : theObjects) {
    switch (anObject.getMetaData().itsType) {
      case objects::activeVersion:
        anActive.push_back(anObject);
        break;
      case objects::inactiveVersion:
        anInactive.push_back(anObject);
        break;
      case objects::historicalVersion:
        aHistorical.push_back(anObject);
        break;
      default:
        break;
    }
  }
  const bool aBulk =
      getDBSchemaVersion() >= kBulkReadSchemaVersion && !isParameterSet(parameters::noBulkRead());
  Contents aContents[3];
  MetaDataMap aMetaData[3];
  const auto metaData = [&](int theKind) {
    return theMetaData != nullptr ? &aMetaData[theKind] : nullptr;
  };
  readInto(activeSession(), anActive, aBulk, aContents[0], metaData(0), theStaging);
  readInto(inactiveSession(), anInactive, aBulk, aContents[1], metaData(1), theStaging);
  readInto(activeSession(), aHistorical, false, aContents[2], metaData(2), theStaging);
  for (Contents& aRead : aContents) insertAll(aRead, theContents);
  if (theMetaData != nullptr)
    for (MetaDataMap& aRead : aMetaData) insertAll(aRead, *theMetaData);
}

}  // namespace

RCP<zqtc::string> readObject(const ObjectId& theObject, const ObjectVersion& theVersion,
                             ObjectMetaData& theMetaData) {
  return readContentOf(theObject, theVersion, theMetaData, nullptr).bytes();
}

RCP<zqtc::string> readObject(const ObjectId& theObject, const ObjectVersion& theVersion) {
  ObjectMetaData aScratch;
  return readObject(theObject, theVersion, aScratch);
}

RCP<zqtc::string> contentFromAttachments(const RCP<zqtc::string>& theText,
                                         const RCP<zqtc::string>& theBinary,
                                         bool theIsPropertiesFile, const ObjectId& theObject) {
  if (theText->empty()) return theBinary;
  if (!theIsPropertiesFile) return theText;
  try {
    return utils::fromUTF8(*theText);
  } catch (const zqtc::exception& theError) {
    failConversion(theObject, theError);
  }
}

void readObjects(const Session& theSession, const zqtc::vector<ObjectId>& theObjects, bool theBulk,
                 Contents& theContents, MetaDataMap& theMetaData) {
  readInto(theSession, theObjects, theBulk, theContents, &theMetaData, nullptr);
}

void readContentsByVersionType(const zqtc::vector<ObjectId>& theObjects, Contents& theContents,
                               MetaDataMap& theMetaData) {
  readByVersionType(theObjects, theContents, &theMetaData, nullptr);
}

void readContents(const zqtc::vector<ObjectId>& theObjects, Contents& theContents,
                  ContentStaging* theStaging) {
  readByVersionType(theObjects, theContents, nullptr, theStaging);
}

bool readObjectMetadataIfExists(const ObjectId& theObject, ObjectMetaData& theMetaData,
                                ObjectVersion& theVersion) {
  RCP<RepositoryMessage> aReply =
      send(ReadObjectMetadataRequest(activeSession(), withVersion(theObject, ObjectVersion())));
  GetObjectResponse aResponse(*aReply);
  if (!accepted(aResponse)) return false;
  theMetaData = aResponse.itsMetaData;
  theVersion = aResponse.itsVersion;
  return true;
}

void readActiveObjectMetadata(const ObjectId& theObject, ObjectMetaData& theMetaData) {
  RCP<RepositoryMessage> aReply =
      send(ReadObjectMetadataRequest(activeSession(), withVersion(theObject, ObjectVersion())));
  GetObjectResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to read active object meta data (");
  theMetaData = aResponse.itsMetaData;
}

void readHistoricalObjectMetadata(const ObjectId& theObject, std::int32_t theVersionNr,
                                  ObjectMetaData& theMetaData, ObjectVersion& theVersion) {
  RCP<RepositoryMessage> aReply = send(ReadObjectMetadataRequest(
      activeSession(), withVersion(theObject, historicalVersion(theVersionNr))));
  GetObjectResponse aResponse(*aReply);
  if (hasCode(aResponse, "40132")) {
    theMetaData.itsIsDeletion = true;
    theMetaData.itsActivatedAt = zqtc::string();
    theMetaData.itsActivatedBy = zqtc::string();
    theMetaData.itsType = objects::historicalVersion;
    theMetaData.itsVersionId = theVersionNr;
    theVersion.itsVersionType = objects::historicalVersion;
    theVersion.itsVersionNr = theVersionNr;
    return;
  }
  if (!accepted(aResponse))
    KELP_REPLY_FAILED("aErrorCode == \"0\" || aErrorCode == \"40132\"", aResponse,
                      "Failed to read historical (version number: "
                          << theVersionNr << ") object meta data of object \""
                          << theObject.getName() << "." << theObject.getSuffix() << "\" (");
  theMetaData = aResponse.itsMetaData;
  theVersion = aResponse.itsVersion;
}

void readHistoricalObjectMetadata(const ObjectId& theObject, std::int32_t theVersionNr,
                                  ObjectMetaData& theMetaData) {
  ObjectVersion aScratch;
  readHistoricalObjectMetadata(theObject, theVersionNr, theMetaData, aScratch);
}

void readHistoricalObjectMetadataAt(const ObjectId& theObject, const zqtc::string& theTimestamp,
                                    ObjectMetaData& theMetaData, ObjectVersion& theVersion) {
  RCP<RepositoryMessage> aReply = send(ReadObjectMetadataRequest(Session(theTimestamp), theObject));
  GetObjectResponse aResponse(*aReply);
  if (hasCode(aResponse, "40112")) {
    theVersion = historicalVersion(0);
    theMetaData = deletionRecord(0);
    return;
  }
  if (!accepted(aResponse))
    KELP_REPLY_FAILED("aErrorCode == \"0\"", aResponse,
                      "Failed to read historical (time stamp: "
                          << theTimestamp << ") object meta data of object \""
                          << theObject.getName() << "." << theObject.getSuffix() << "\" (");
  theVersion = aResponse.itsVersion;
  theMetaData = aResponse.itsMetaData;
}

bool existsObject(const ObjectId& theObject) {
  RCP<RepositoryMessage> aReply = send(ExistsObjectRequest(activeSession(), theObject));
  ExistsObjectResponse aResponse(*aReply);
  return aResponse.itsExists;
}

std::int32_t getNumberOfLatestVersion(const ObjectId& theObject) {
  RCP<RepositoryMessage> aReply = send(GetNumberOfLatestVersionRequest(activeSession(), theObject));
  GetNumberOfLatestVersionResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to find out number of latest version of object \""
                                       << theObject.getName() << "." << theObject.getSuffix()
                                       << "\" (");
  return aResponse.itsVersion;
}

}  // namespace repofun

namespace objects {

void readMetadata(const ObjectId& theObject, ObjectMetaData& theMetaData,
                  ObjectVersion& theVersion) {
  const std::int32_t aLatest = repofun::getNumberOfLatestVersion(theObject);
  const bool anExists = repofun::existsObject(theObject);
  const std::int32_t aCurrent =
      anExists ? (aLatest == -1 ? 1 : aLatest + 1) : (aLatest == -1 ? 0 : -1);
  const ObjectMetaData& aMeant = theObject.getMetaData();
  std::int32_t aTarget = aCurrent;
  if (aMeant.itsType == inactiveVersion)
    aTarget = aMeant.itsVersionId - 1;
  else if ((aMeant.itsType == activeVersion || aMeant.itsType == historicalVersion) &&
           aMeant.itsVersionId > 0)
    aTarget = aMeant.itsVersionId;

  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  if (aTarget == 0) {
    aVersion = repofun::historicalVersion(0);
    aMetaData = repofun::deletionRecord(0);
  } else if (aTarget == -1) {
    aVersion = repofun::historicalVersion(aLatest);
    aMetaData = repofun::deletionRecord(aLatest);
  } else if (aTarget == aCurrent) {
    repofun::readActiveObjectMetadata(theObject, aMetaData);
    aMetaData.itsIsDeletion = false;
  } else {
    aVersion = repofun::historicalVersion(aTarget);
    repofun::readHistoricalObjectMetadata(theObject, aTarget, aMetaData);
  }
  theMetaData = aMetaData;
  theVersion = aVersion;
}

}  // namespace objects
