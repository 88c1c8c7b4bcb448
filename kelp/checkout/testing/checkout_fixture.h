// The fixture of the checkout tests: the open workspace "ws" of
// kelp/objects/testing/open_workspace.h, a repository answered from tables
// (each object's latest version and its metadata, contents made from
// package, name and version), and helpers that lay out a local file with its
// metadata file and status record.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kelp/base/sys.h"
#include "kelp/checkout/reconciliation.h"
#include "kelp/hash/content_hash.h"
#include "kelp/objects/testing/open_workspace.h"
#include "kelp/workspace/workspace.h"

namespace kelp_testing {

// The content the table repository gives version theVersion of theFile,
// filled up to theSize bytes when it is shorter.
inline std::string remoteContent(const std::string& theFile, std::int32_t theType,
                                 std::int32_t theVersion, std::size_t theSize = 0) {
  std::string aContent = theFile + " type " + std::to_string(theType) + " version " +
                         std::to_string(theVersion) + "\n";
  if (aContent.size() < theSize) aContent.resize(theSize, 'f');
  return aContent;
}

class TableRepository final : public checkout::CheckOutRepository {
 public:
  // The latest version of theFile (-1: never one), a deletion or not.
  void setLatest(const std::string& theFile, std::int32_t theVersion, bool theDeletion) {
    itsLatest[theFile] = {theVersion, theDeletion};
  }

  std::int32_t latestVersionNumber(const objects::ObjectId& theObject) override {
    const auto anEntry = itsLatest.find(std::string(theObject.getWorkSpaceFileName().c_str()));
    return anEntry == itsLatest.end() ? -1 : anEntry->second.first;
  }
  void historicalMetaData(const objects::ObjectId& theObject, std::int32_t theVersionNr,
                          objects::ObjectMetaData& theMetaData,
                          objects::ObjectVersion& theVersion) override {
    const auto anEntry = itsLatest.find(std::string(theObject.getWorkSpaceFileName().c_str()));
    theMetaData = objects::ObjectMetaData();
    theMetaData.itsVersionId = theVersionNr;
    theMetaData.itsType = objects::historicalVersion;
    theMetaData.itsIsDeletion = anEntry != itsLatest.end() && anEntry->second.second;
    theVersion = objects::ObjectVersion();
    theVersion.itsVersionType = objects::historicalVersion;
    theVersion.itsVersionNr = theVersionNr;
  }
  // The version the local metadata names, as active.
  void baseMetaData(const objects::ObjectId& theLocal, objects::ObjectMetaData& theMetaData,
                    objects::ObjectVersion& theVersion) override {
    theMetaData = objects::ObjectMetaData();
    theMetaData.itsVersionId = theLocal.getMetaData().itsVersionId;
    theVersion = objects::ObjectVersion();
    ++itsBaseReads;
  }
  // Each content from the table, staged when theStaging stages its size.
  void readContents(const zqtc::vector<objects::ObjectId>& theObjects,
                    repofun::Contents& theContents,
                    RepositoryAccess::ContentStaging* theStaging) override {
    for (const objects::ObjectId& anObject : theObjects) {
      const std::string aContent = remoteContent(
          std::string(anObject.getWorkSpaceFileName().c_str()), anObject.getMetaData().itsType,
          anObject.getMetaData().itsVersionId, itsContentSize);
      repofun::Content aRead(RCP<zqtc::string>(new zqtc::string(aContent.data(), aContent.size())));
      if (theStaging != nullptr && theStaging->stages(aContent.size())) {
        const RCP<RepositoryAccess::StagedContentWriter> aWriter = theStaging->begin();
        aWriter->append(aContent.data(), aContent.size());
        aRead = repofun::Content(aWriter->finish());
        ++itsStagedContents;
      }
      theContents.try_emplace(anObject.getWorkSpaceFileName(), aRead);
    }
    ++itsContentReads;
  }

  std::size_t itsContentSize = 0;  // the contents' size at least
  int itsBaseReads = 0;
  int itsContentReads = 0;
  int itsStagedContents = 0;

 private:
  std::map<std::string, std::pair<std::int32_t, bool>> itsLatest;
};

class CheckOutTest : public OpenWorkSpaceTest {
 protected:
  static RepositoryAccess::WorkSpaceStatusFile& statusFile() {
    return *RepositoryAccess::WorkSpace::getWorkSpace()->getStatusFile();
  }

  // An object of the workspace with metadata of theType and theVersion (a
  // deletion with theDeletion).
  objects::ObjectId object(const std::string& theRelative, std::int32_t theType,
                           std::int32_t theVersion, bool theDeletion = false) {
    const std::size_t aSlash = theRelative.rfind('/');
    const std::size_t aDot = theRelative.rfind('.');
    std::string aPackage = theRelative.substr(0, aSlash);
    for (char& c : aPackage) c = c == '/' ? '.' : c;
    objects::ObjectId anObject(parsed("{\"package\":\"" + aPackage + "\",\"name\":\"" +
                                      theRelative.substr(aSlash + 1, aDot - aSlash - 1) +
                                      "\",\"suffix\":\"" + theRelative.substr(aDot + 1) + "\"}"));
    anObject.getMetaData().itsType = theType;
    anObject.getMetaData().itsVersionId = theVersion;
    anObject.getMetaData().itsIsDeletion = theDeletion;
    anObject.getVersion().itsVersionType = theType;
    anObject.getVersion().itsVersionNr = theType == objects::historicalVersion ? theVersion : 0;
    return anObject;
  }

  static void writeFile(const std::string& thePath, const std::string& theContent) {
    sys::createDirForFile(zqtc::string(thePath.c_str()));
    std::ofstream(thePath, std::ios::binary) << theContent;
  }
  static std::string readFile(const std::string& thePath) {
    std::ifstream aFile(thePath, std::ios::binary);
    if (!aFile) return "(absent)";
    std::ostringstream aText;
    aText << aFile.rdbuf();
    return aText.str();
  }
  static std::string text(const zqtc::string& theText) {
    return std::string(theText.data(), theText.size());
  }

  // theObject's file with theContent, its metadata file and a status
  // record whose hash is that of theRecorded.
  void layOut(const objects::ObjectId& theObject, const std::string& theContent,
              const std::string& theRecorded) {
    writeFile(text(theObject.getWorkSpaceFileName()), theContent);
    writeMeta(theObject);
    record(theObject, theRecorded);
  }
  void writeMeta(const objects::ObjectId& theObject) {
    writeFile(text(theObject.getMetaDataFileName()),
              text(*objects::toString(
                  objects::ObjectInfo(theObject.getMetaData(), theObject.getVersion()))));
  }
  void record(const objects::ObjectId& theObject, const std::string& theRecorded) {
    statusFile().setFileStatus(theObject.getWorkSpaceFileName(),
                               hash::calc(zqtc::string(theRecorded.data(), theRecorded.size())),
                               zqtc::string(), theObject.getMetaData().itsVersionId);
  }

  TableRepository itsRepository;
};

}  // namespace kelp_testing
