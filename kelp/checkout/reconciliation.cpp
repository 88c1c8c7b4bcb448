// Comparing the local and the repository side of a checkout's scope.
#include "kelp/checkout/reconciliation.h"

#include "kelp/base/run_logs.h"
#include "kelp/checkout/object_records.h"
#include "kelp/objects/object_id.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

namespace checkout {

namespace {

using objects::ObjectId;

class ConnectionRepository final : public CheckOutRepository {
 public:
  std::int32_t latestVersionNumber(const ObjectId& theObject) override {
    return repofun::getNumberOfLatestVersion(theObject);
  }
  void historicalMetaData(const ObjectId& theObject, std::int32_t theVersionNr,
                          objects::ObjectMetaData& theMetaData,
                          objects::ObjectVersion& theVersion) override {
    repofun::readHistoricalObjectMetadata(theObject, theVersionNr, theMetaData, theVersion);
  }
  void baseMetaData(const ObjectId& theLocal, objects::ObjectMetaData& theMetaData,
                    objects::ObjectVersion& theVersion) override {
    objects::readMetadata(theLocal, theMetaData, theVersion);
  }
  void readContents(const zqtc::vector<ObjectId>& theObjects, repofun::Contents& theContents,
                    RepositoryAccess::ContentStaging* theStaging) override {
    repofun::readContents(theObjects, theContents, theStaging);
  }
};

std::int32_t countedType(const ObjectId& theObject) {
  const std::int32_t aType = theObject.getMetaData().itsType;
  return aType == objects::historicalVersion ? objects::activeVersion : aType;
}

bool isDeletionOfType(const ObjectId& theObject, std::int32_t theType) {
  return checkout::isDeletionOfType(theObject.getMetaData(), theType);
}

bool neverVersioned(const ObjectId& theObject) {
  return isDeletionOfType(theObject, objects::historicalVersion) &&
         theObject.getMetaData().itsVersionId == 0;
}

void insert(ObjectMap& theMap, const zqtc::string& theName, const ObjectId& theObject) {
  theMap.insert(zqtc::pair<const zqtc::string, ObjectId>(theName, theObject));
}

// The label, each name and an empty line: on standard output with debug,
// into traceLog with trace.
template <typename Names>
void list(const CheckOutOptions& theOptions, const char* theLabel, const Names& theNames) {
  if (!theOptions.itsDebug && !theOptions.itsTrace) return;
  auto aWrite = [&](zqtc::ostream& theStream) {
    theStream << theLabel;
    for (const auto& aName : theNames) {
      if constexpr (requires { aName.first; }) {
        theStream << aName.first << "\n";
      } else {
        theStream << aName << "\n";
      }
    }
    theStream << "\n";
  };
  if (theOptions.itsDebug) {
    aWrite(zqtc::cout());
    zqtc::cout().flush();
  }
  if (theOptions.itsTrace) aWrite(traceLog());
}

// A conflict line: on standard output with verbose, into traceLog with
// trace.
void reportConflict(const CheckOutOptions& theOptions, const zqtc::string& theLine) {
  if (theOptions.itsVerbose) {
    zqtc::cout() << theLine;
    zqtc::cout().flush();
  }
  if (theOptions.itsTrace) traceLog() << theLine;
}

class Reconciler {
 public:
  Reconciler(const Status& theStatus, const ObjectMaps& theMaps, const CheckOutOptions& theOptions,
             CheckOutRepository& theRepository, Reconciliation& theResult)
      : itsStatus(theStatus),
        itsMaps(theMaps),
        itsOptions(theOptions),
        itsRepository(theRepository),
        itsResult(theResult) {}

  void run() {
    const NameSet& aKnown = itsStatus.getWsFilesNotIgnored();
    const NameSet& anOnDisk = itsStatus.getFsFilesNotIgnored();
    list(itsOptions, "aWSFiles:\n", aKnown);
    list(itsOptions, "aFSFiles:\n", anOnDisk);
    NameSet aLocalFiles = aKnown;
    aLocalFiles.insert(anOnDisk.begin(), anOnDisk.end());
    for (const zqtc::string& aName : aLocalFiles) {
      insert(itsResult.itsLocal, aName, objects::object_name_to_object_id(aName));
    }
    list(itsOptions, "theInactiveObjectMap:\n", itsMaps.itsInactive);
    list(itsOptions, "theActiveObjectMap 1:\n", itsMaps.itsActive);
    ObjectMap anInactivelyDeleted;
    for (const auto& anEntry : itsMaps.itsInactive) {
      if (anEntry.second.getMetaData().itsIsDeletion)
        insert(anInactivelyDeleted, anEntry.first, anEntry.second);
    }
    list(itsOptions, "aInactivelyDeletedObjectMap:\n", anInactivelyDeleted);
    for (const auto& anEntry : anInactivelyDeleted)
      insert(itsResult.itsLocal, anEntry.first, anEntry.second);
    list(itsOptions, "aLocalObjectMap:\n", itsResult.itsLocal);

    ObjectMap aMissing;
    for (const ObjectMap* aSource :
         {static_cast<const ObjectMap*>(&itsResult.itsLocal), &itsMaps.itsInactive}) {
      for (const auto& anEntry : *aSource) {
        if (itsMaps.itsActive.count(anEntry.first) == 0)
          insert(aMissing, anEntry.first, anEntry.second);
      }
    }
    ObjectMap anExtendedActive = itsMaps.itsActive;
    for (const auto& anEntry : aMissing) {
      const ObjectId aLatest = latestHistoricalObject(anEntry.second);
      if (!neverVersioned(aLatest)) insert(anExtendedActive, anEntry.first, aLatest);
    }
    list(itsOptions, "theActiveObjectMap 2:\n", itsMaps.itsActive);
    list(itsOptions, "theHistoricalObjectMap:\n", itsMaps.itsHistorical);

    for (const auto& anEntry : remoteView(anExtendedActive))
      compareObject(anEntry.first, anEntry.second);
  }

 private:
  ObjectMap remoteView(const ObjectMap& theExtendedActive) const {
    if (itsOptions.itsActive) return theExtendedActive;
    if (itsOptions.itsInactive) {
      ObjectMap aView = theExtendedActive;
      for (const auto& anEntry : itsMaps.itsInactive) aView[anEntry.first] = anEntry.second;
      return aView;
    }
    if (itsOptions.itsBase) return itsMaps.itsBase;
    if (!itsOptions.itsHistorical.empty() || !itsOptions.itsHistoricalVersion.empty()) {
      return itsMaps.itsHistorical;
    }
    ObjectMap aView = theExtendedActive;
    for (const auto& anEntry : itsMaps.itsInactive) {
      const auto anActive = aView.find(anEntry.first);
      if (anActive == aView.end()) {
        insert(aView, anEntry.first, anEntry.second);
      } else if (anEntry.second.getMetaData().itsVersionId ==
                 anActive->second.getMetaData().itsVersionId + 1) {
        anActive->second = anEntry.second;
      }
    }
    return aView;
  }

  ObjectId latestHistoricalObject(const ObjectId& theObject) {
    const std::int32_t aLatest = itsRepository.latestVersionNumber(theObject);
    objects::ObjectMetaData aMetaData;
    objects::ObjectVersion aVersion;
    if (aLatest == -1) {
      aMetaData.itsType = objects::historicalVersion;
      aMetaData.itsIsDeletion = true;
      aVersion.itsVersionType = objects::historicalVersion;
    } else {
      itsRepository.historicalMetaData(theObject, aLatest, aMetaData, aVersion);
    }
    return withMetaData(theObject, aMetaData, aVersion);
  }

  bool locallyChanged(const zqtc::string& theName) const {
    return itsStatus.getCreatedFiles().count(theName) != 0 ||
           itsStatus.getDeletedFiles().count(theName) != 0 ||
           itsStatus.getModifiedFiles().count(theName) != 0;
  }

  void compareObject(const zqtc::string& theName, const ObjectId& theRemote) {
    if (itsOptions.itsForce) return scheduleWrite(theRemote);
    const auto aLocalEntry = itsResult.itsLocal.find(theName);
    if (aLocalEntry == itsResult.itsLocal.end()) return scheduleWrite(theRemote);
    const ObjectId& aLocal = aLocalEntry->second;
    const std::int32_t tL = countedType(aLocal);
    const std::int32_t tR = countedType(theRemote);
    const std::int32_t vL = aLocal.getMetaData().itsVersionId;
    const std::int32_t vR = theRemote.getMetaData().itsVersionId;
    const bool aChanged = locallyChanged(theName);
    if (vR == vL && tR == tL && !aChanged) return;
    const std::int32_t v =
        tL == objects::inactiveVersion && tR == objects::activeVersion ? vL - 1 : vL;
    if (v >= vR && !itsOptions.namesRemoteView()) return;
    if (!aChanged && aLocal.getMetaData().itsType != objects::inactiveVersion) {
      return scheduleWrite(theRemote);
    }
    if (neverVersioned(theRemote)) return scheduleWrite(theRemote);
    zqtc::string aRelative;
    RepositoryAccess::WorkSpace::getWorkSpace()->toRelativeFileName(theName, aRelative);
    if (itsOptions.itsOverwrite) {
      reportConflict(itsOptions, "Updating file: \"" + aRelative + "\"\n");
      return scheduleWrite(theRemote);
    }
    if (itsOptions.itsSkip) {
      reportConflict(itsOptions, "Skipping file: \"" + aRelative + "\"\n");
      return;
    }
    if (itsOptions.itsVerbose || itsOptions.itsTrace) {
      const char* aReason =
          itsStatus.getCreatedFiles().count(theName) != 0            ? "file locally created"
          : itsStatus.getDeletedFiles().count(theName) != 0          ? "file locally deleted"
          : itsStatus.getModifiedFiles().count(theName) != 0         ? "file locally modified"
          : aLocal.getMetaData().itsType == objects::inactiveVersion ? "file committed"
                                                                     : "";
      reportConflict(itsOptions, "Creating conflict for file: \"" + aRelative + "\" (" +
                                     zqtc::string(aReason) + ")\n");
    }
    recordConflict(theName, theRemote, aLocal);
  }

  void scheduleWrite(const ObjectId& theRemote) {
    itsResult.itsWrites.push_back(theRemote);
    if (!isDeletionOfType(theRemote, objects::historicalVersion) &&
        !isDeletionOfType(theRemote, objects::inactiveVersion)) {
      itsResult.itsContentList.push_back(theRemote);
    }
  }

  void recordConflict(const zqtc::string& theName, const ObjectId& theRemote,
                      const ObjectId& theLocal) {
    itsResult.itsConflicts.push_back(theRemote);
    if (!isDeletionOfType(theRemote, objects::historicalVersion) &&
        !isDeletionOfType(theRemote, objects::inactiveVersion)) {
      itsResult.itsContentList.push_back(theRemote);
    }
    objects::ObjectMetaData aBaseMetaData = theRemote.getMetaData();
    objects::ObjectVersion aBaseVersion = theRemote.getVersion();
    if (!itsOptions.itsBase) itsRepository.baseMetaData(theLocal, aBaseMetaData, aBaseVersion);
    itsResult.itsBaseMetaData.insert(
        zqtc::pair<const zqtc::string, objects::ObjectMetaData>(theName, aBaseMetaData));
    itsResult.itsBaseVersions.insert(
        zqtc::pair<const zqtc::string, objects::ObjectVersion>(theName, aBaseVersion));
    const ObjectId aBase = withMetaData(theRemote, aBaseMetaData, aBaseVersion);
    if (!isDeletionOfType(aBase, objects::historicalVersion)) {
      itsResult.itsBaseContentList.push_back(aBase);
    }
  }

  const Status& itsStatus;
  const ObjectMaps& itsMaps;
  const CheckOutOptions& itsOptions;
  CheckOutRepository& itsRepository;
  Reconciliation& itsResult;
};

}  // namespace

CheckOutRepository::~CheckOutRepository() = default;

CheckOutRepository& repositoryOfConnection() {
  static ConnectionRepository aRepository;
  return aRepository;
}

void reconcile(const Status& theStatus, const ObjectMaps& theMaps,
               const CheckOutOptions& theOptions, CheckOutRepository& theRepository,
               Reconciliation& theResult) {
  Reconciler(theStatus, theMaps, theOptions, theRepository, theResult).run();
}

}  // namespace checkout
