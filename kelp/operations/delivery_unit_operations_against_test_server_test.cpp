// Delivery-unit operations against the test server's repository: the
// canonical name and the vendor rule, create, test, read, list, update,
// check, undeploy and delete; export of a delivery unit and its languages
// and import of the archives, one and several files, with the reply's
// error handed back; the metadata files of activated objects.
#include <gtest/gtest.h>

#include <fstream>

#include "kelp/base/sys.h"
#include "kelp/operations/activated_metadata.h"
#include "kelp/operations/delivery_unit_archives.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/object_reading.h"
#include "kelp/operations/package_operations.h"
#include "kelp/operations/testing/operations_fixture.h"
#include "kelp/workspace/workspace.h"

namespace {

using namespace kelp_testing;

class DeliveryUnitOperations : public OperationsTest {};

TEST_F(DeliveryUnitOperations, NamesTakeTheirCanonicalForm) {
  for (const auto& aCase : {std::pair<const char*, const char*>{"my-du", "MY_DU"},
                            {"a-b-c", "A_B_C"},
                            {"CALDER_DEMO", "CALDER_DEMO"},
                            {"", ""}}) {
    zqtc::string aCanonical("old");
    repofun::normalizeDeliveryUnitName(zqtc::string(aCase.first), aCanonical);
    EXPECT_EQ(text(aCanonical), aCase.second);
  }
}

TEST_F(DeliveryUnitOperations, FromCreationToDeletion) {
  repofun::DeliveryUnitAttributes anAttributes;
  anAttributes.itsCaption = zqtc::string("Second unit");
  anAttributes.itsVersion = zqtc::string("3");
  zqtc::string aName, aVendor;
  std::size_t aBefore = repositoryCalls();
  // No vendor: the content vendor, asked for first.
  repofun::createDeliveryUnit(zqtc::string("second-du"), zqtc::string(), anAttributes, aName,
                              aVendor);
  EXPECT_EQ(repositoryCalls() - aBefore, 2u);
  EXPECT_EQ(text(aName) + " " + text(aVendor), "SECOND_DU calder.example");
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::createDeliveryUnit(zqtc::string("second-du"),
                                                      zqtc::string("calder.example"), anAttributes,
                                                      aName, aVendor);
                        }),
                        "Failed to create delivery unit (", "40141"));

  EXPECT_TRUE(
      repofun::existsDeliveryUnit(zqtc::string("second_du"), zqtc::string(), aName, aVendor));
  EXPECT_FALSE(
      repofun::existsDeliveryUnit(zqtc::string("third"), zqtc::string("v"), aName, aVendor));
  zqtc::vector<RepositoryAccess::DeliveryUnitId> aList;
  repofun::listDeliveryUnits(aList);
  ASSERT_EQ(aList.size(), 2u);
  EXPECT_EQ(text(aList[1].itsName), "SECOND_DU");

  // Update: unset keeps, empty clears, and the repository's name and vendor
  // address it.
  const zqtc::string anUnset("__unset__");
  repofun::DeliveryUnitAttributes aNew{
      anUnset, zqtc::string("DEVELOPER"), anUnset, anUnset, anUnset, anUnset, anUnset, anUnset,
      anUnset};
  aNew.itsCaption = zqtc::string();
  repofun::updateDeliveryUnit(zqtc::string("second-du"), zqtc::string(), aNew, aName, aVendor);
  EXPECT_EQ(text(aName) + " " + text(aVendor), "SECOND_DU calder.example");
  RepositoryAccess::DeliveryUnit aRead;
  repofun::getDeliveryUnit(zqtc::string("second-du"), zqtc::string(), aRead);
  EXPECT_EQ(text(aRead.itsCaption), "");
  EXPECT_EQ(text(aRead.itsResponsible), "DEVELOPER");
  EXPECT_EQ(text(aRead.itsVersion), "3");
  EXPECT_TRUE(failsWith(
      failureOf([&] { repofun::getDeliveryUnit(zqtc::string("none"), zqtc::string(), aRead); }),
      "Failed to get delivery unit \"NONE\" (vendor: \"calder.example\") (", "40140"));
  // The update reads the unit first, and fails there.
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::updateDeliveryUnit(zqtc::string("none"), zqtc::string("v"), aNew,
                                                      aName, aVendor);
                        }),
                        "Failed to get delivery unit \"NONE\" (vendor: \"v\") (", "40140"));

  EXPECT_FALSE(repofun::checkIsDeliveryUnitBroken(zqtc::string("calder-demo"), zqtc::string(),
                                                  aName, aVendor));
  // With an empty vendor given the message shows it empty.
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::checkIsDeliveryUnitBroken(zqtc::string("none"), zqtc::string(),
                                                             aName, aVendor);
                        }),
                        "Failed to check whether delivery unit \"NONE\" with vendor \"\" is "
                        "broken (",
                        "40140"));

  // Delete asks for the content vendor also for an empty name.
  aBefore = repositoryCalls();
  EXPECT_TRUE(
      failsWith(failureOf([] { repofun::deleteDeliveryUnit(zqtc::string(), zqtc::string()); }),
                "Failed to delete delivery unit (", "40140"));
  EXPECT_EQ(repositoryCalls() - aBefore, 2u);
  repofun::deleteDeliveryUnit(zqtc::string("second-du"), zqtc::string());
  EXPECT_FALSE(
      repofun::existsDeliveryUnit(zqtc::string("second-du"), zqtc::string(), aName, aVendor));
}

TEST_F(DeliveryUnitOperations, UndeployCountsWhatItRemoved) {
  std::int64_t anObjects = -1, aPackages = -1, aReassigned = -1;
  repofun::unDeployDeliveryUnit(zqtc::string("calder-demo"), zqtc::string(), anObjects, aPackages,
                                aReassigned);
  EXPECT_EQ(anObjects, 6);
  EXPECT_EQ(aPackages, 4);
  EXPECT_EQ(aReassigned, 0);
  EXPECT_FALSE(repofun::existsPackage(zqtc::string("calder.demo")));
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::unDeployDeliveryUnit(zqtc::string("none"), zqtc::string("v"),
                                                        anObjects, aPackages, aReassigned);
                        }),
                        "Failed to undeploy delivery unit \"NONE\" (vendor: \"v\") (", "40140"));
}

TEST_F(DeliveryUnitOperations, ExportedArchivesImportAgain) {
  RepositoryAccess::ExportDeliveryUnitArguments anExport;
  anExport.itsDeliveryUnit = zqtc::string("calder-demo");
  anExport.itsExportSummary = zqtc::string("1");
  zqtc::string aName, aVendor;
  RepositoryAccess::ExportSummary aSummary;
  RCP<zqtc::string> anArchive = repofun::exportDeliveryUnit(anExport, aName, aVendor, aSummary);
  EXPECT_EQ(text(aName) + " " + text(aVendor), "CALDER_DEMO calder.example");
  EXPECT_FALSE(anArchive->empty());
  EXPECT_EQ(text(aSummary.itsDeliveryUnit.itsName), "CALDER_DEMO");
  anExport.itsDeliveryUnit = zqtc::string("none");
  EXPECT_TRUE(
      failsWith(failureOf([&] { repofun::exportDeliveryUnit(anExport, aName, aVendor, aSummary); }),
                "Failed to export delivery unit (", "40140"));

  RepositoryAccess::ExportLanguagesArguments aLanguages;
  aLanguages.itsDeliveryUnit = zqtc::string("calder-demo");
  aLanguages.itsLanguages.push_back(zqtc::string("de"));
  RCP<zqtc::string> aLanguageArchive = repofun::exportLanguages(aLanguages, aName, aVendor);
  EXPECT_FALSE(aLanguageArchive->empty());

  const std::string aPath = path("dir/sub/du.tgz");
  const std::string aLanguagePath = path("lang.tgz");
  ASSERT_EQ(system(("mkdir -p '" + path("dir/sub") + "'").c_str()), 0);
  std::ofstream(aPath, std::ios::binary) << text(*anArchive);
  std::ofstream(aLanguagePath, std::ios::binary) << text(*aLanguageArchive);

  // The undeployed unit comes back from its archive, only tested first.
  std::int64_t aCount = 0;
  repofun::unDeployDeliveryUnit(zqtc::string("calder-demo"), zqtc::string(), aCount, aCount,
                                aCount);
  RepositoryAccess::ImportOptions anOptions;
  anOptions.itsAutoActivate = zqtc::string("1");
  anOptions.itsActivationMode = zqtc::string("0");
  anOptions.itsOnlyTestImport = zqtc::string("1");
  repofun::ReplyError anError;
  zqtc::string anActivation;
  std::uint64_t aSize = 0;
  RepositoryAccess::ImportSummary anImport;
  zqtc::vector<RepositoryAccess::CheckResult> aResults;
  repofun::importFile(zqtc::string(aPath.c_str()), anOptions, anError, anActivation, aSize,
                      anImport, aResults);
  EXPECT_EQ(text(anError.itsErrorCode), "0") << text(anError.itsErrorMsg);
  EXPECT_EQ(aSize, anArchive->size());
  EXPECT_EQ(text(anImport.itsImportCount), "6");
  EXPECT_FALSE(repofun::existsPackage(zqtc::string("calder.demo")));
  anOptions.itsOnlyTestImport = zqtc::string("0");
  zqtc::vector<zqtc::string> aPaths;
  aPaths.push_back(zqtc::string(aPath.c_str()));
  zqtc::vector<std::uint64_t> aSizes;
  aSizes.push_back(1);
  aSizes.push_back(2);
  RepositoryAccess::MultipleImportSummary aMultiple;
  repofun::importMultipleFiles(aPaths, anOptions, anError, anActivation, aSizes, aMultiple,
                               aResults);
  EXPECT_EQ(text(anError.itsErrorCode), "0") << text(anError.itsErrorMsg);
  ASSERT_EQ(aSizes.size(), 3u);
  EXPECT_EQ(aSizes[2], anArchive->size());
  EXPECT_FALSE(anActivation.empty());
  EXPECT_TRUE(repofun::existsPackage(zqtc::string("calder.demo")));
  EXPECT_EQ(
      text(*repofun::readObject(object("calder.demo", "readme", "txt"), objects::ObjectVersion())),
      "Hello, world\n");

  RepositoryAccess::ImportLanguageSummary aLanguageSummary;
  repofun::importLanguages(zqtc::string(aLanguagePath.c_str()), zqtc::string("0"), anError, aSize,
                           aLanguageSummary);
  EXPECT_EQ(text(anError.itsErrorCode), "0") << text(anError.itsErrorMsg);
  EXPECT_EQ(aSize, aLanguageArchive->size());

  // A reply with an error is returned, not raised: an archive of languages
  // is no archive of objects.
  repofun::importFile(zqtc::string(aLanguagePath.c_str()), anOptions, anError, anActivation, aSize,
                      anImport, aResults);
  EXPECT_EQ(text(anError.itsErrorCode), "40001");
  EXPECT_EQ(text(anError.itsErrorArg), "lang.tgz");

  // A missing file fails before anything is sent, also as the last of several.
  aPaths.push_back(zqtc::string(path("missing.tgz").c_str()));
  const std::size_t aBefore = repositoryCalls();
  const std::string aFailure = failureOf([&] {
    repofun::importMultipleFiles(aPaths, anOptions, anError, anActivation, aSizes, aMultiple,
                                 aResults);
  });
  EXPECT_EQ(aFailure.rfind("Failed to open file for reading (readFile): ", 0), 0u) << aFailure;
  EXPECT_EQ(repositoryCalls(), aBefore);
}

TEST_F(DeliveryUnitOperations, MetadataFilesOfActivatedObjects) {
  // The workspace records readme and new, not settings; new has no active
  // version.
  const objects::ObjectId aReadme = object("calder.demo", "readme", "txt");
  const objects::ObjectId aSettings = object("calder.demo", "settings", "json");
  const objects::ObjectId aNew = object("calder.demo", "new", "txt");
  RCP<RepositoryAccess::WorkSpaceStatusFile> aStatus =
      RepositoryAccess::WorkSpace::getWorkSpace()->getStatusFile();
  aStatus->setFileStatus(aReadme.getWorkSpaceFileName(), zqtc::string("hash"), zqtc::string("time"),
                         1);
  aStatus->setFileStatus(aNew.getWorkSpaceFileName(), zqtc::string("hash"), zqtc::string("time"),
                         0);
  zqtc::vector<objects::ObjectId> anObjects;
  anObjects.push_back(aReadme);
  anObjects.push_back(aSettings);
  anObjects.push_back(aNew);
  for (const objects::ObjectId& anObject : anObjects) {
    ASSERT_EQ(
        system(("mkdir -p \"$(dirname '" + text(anObject.getMetaDataFileName()) + "')\"").c_str()),
        0);
    std::ofstream(text(anObject.getMetaDataFileName())) << "stale";
  }
  EXPECT_EQ(updateMetaDataFiles(anObjects), 3u);
  objects::ObjectInfo anInfo(aReadme.getMetaDataFileName());
  EXPECT_EQ(anInfo.itsMetaData.itsVersionId, 2);
  EXPECT_EQ(anInfo.itsVersion.itsVersionType, objects::activeVersion);
  EXPECT_EQ(aStatus->getBaseVersion(aReadme.getWorkSpaceFileName()), 2);
  EXPECT_EQ(text(aStatus->getSha1Value(aReadme.getWorkSpaceFileName())), "hash");
  EXPECT_FALSE(std::ifstream(text(aSettings.getMetaDataFileName())).good());
  EXPECT_FALSE(std::ifstream(text(aNew.getMetaDataFileName())).good());
  EXPECT_EQ(aStatus->getBaseVersion(aNew.getWorkSpaceFileName()), 0);
}

}  // namespace
