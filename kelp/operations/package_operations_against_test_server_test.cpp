// Package and change-tracking operations against the test server's
// repository: create (with attributes and the vendor rule), delete, test,
// list, collect, read and update packages; changes, contributors, entries and the
// tracking switch with change ids in canonical form; the error replies.
#include <gtest/gtest.h>

#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/package_operations.h"
#include "kelp/operations/testing/operations_fixture.h"
#include "zqt/base/iostream.h"

namespace {

using namespace kelp_testing;

std::string joined(const zqtc::set<zqtc::string>& theNames) {
  std::string aList;
  for (const zqtc::string& aName : theNames) aList += text(aName) + ";";
  return aList;
}

class PackageOperations : public OperationsTest {};

TEST_F(PackageOperations, CreatesTestsListsAndDeletes) {
  repofun::createPackage(zqtc::string("sandbox.inner"), true);
  EXPECT_TRUE(repofun::existsPackage(zqtc::string("sandbox.inner")));
  EXPECT_FALSE(repofun::existsPackage(zqtc::string("sandbox.nothing")));
  repofun::PackageAttributes anInner;
  repofun::readPackage(zqtc::string("sandbox.inner"), anInner);
  EXPECT_EQ(text(anInner.itsStructural), "0");
  // Inherited from sandbox.
  EXPECT_EQ(text(anInner.itsDescription), "A package of no delivery unit");
  EXPECT_TRUE(failsWith(failureOf([] { repofun::createPackage(zqtc::string("sandbox"), false); }),
                        "Failed to create package sandbox (", "40121"));

  zqtc::set<zqtc::string> aNames;
  aNames.insert(zqtc::string("kept"));
  repofun::listRootPackages(aNames);
  EXPECT_EQ(joined(aNames), "calder;kept;sandbox;");
  aNames.clear();
  repofun::listPackageAndSubPackages(zqtc::string("calder.demo"), aNames);
  EXPECT_EQ(joined(aNames),
            "calder.demo;calder.demo.gr\xC3\xBC\xC3\x9F"
            "e;");
  const std::size_t aBefore = repositoryCalls();
  repofun::listPackageAndSubPackages(zqtc::string("nothing"), aNames);
  EXPECT_EQ(repositoryCalls() - aBefore, 1u);
  EXPECT_EQ(aNames.size(), 2u);
  // Filters: "*" matches any value; the delivery unit in canonical form.
  aNames.clear();
  const zqtc::string anyValue("*");
  repofun::PackageAttributes aFilters{anyValue, anyValue, anyValue, anyValue, anyValue,
                                      anyValue, anyValue, anyValue, anyValue, anyValue,
                                      anyValue, anyValue, anyValue};
  aFilters.itsDeliveryUnit = zqtc::string("calder-demo");
  repofun::listPackages(zqtc::string("calder.*"), aFilters, aNames);
  EXPECT_EQ(joined(aNames),
            "calder.demo;calder.demo.gr\xC3\xBC\xC3\x9F"
            "e;calder.tools;");

  // A package with objects needs the recursive delete; the error names none.
  const std::string aFailure =
      failureOf([] { repofun::deletePackage(zqtc::string("calder.tools"), false, false); });
  EXPECT_TRUE(failsWith(aFailure, "Failed to delete package (", "40122"));
  repofun::deletePackage(zqtc::string("calder.tools"), true, true);
  EXPECT_FALSE(repofun::existsPackage(zqtc::string("calder.tools")));
  EXPECT_TRUE(
      failsWith(failureOf([&] { repofun::readPackage(zqtc::string("calder.tools"), anInner); }),
                "Failed to read package \"calder.tools\" (", "40120"));
}

TEST_F(PackageOperations, CollectedPackagesWithAndWithoutTheirSubPackages) {
  zqtc::vector<zqtc::string> aPackages;
  for (const char* aName : {"sandbox", "nothing", "calder.demo", "sandbox"})
    aPackages.push_back(zqtc::string(aName));
  zqtc::set<zqtc::string> aNames;
  repofun::collectPackages(aPackages, true, aNames);
  EXPECT_EQ(joined(aNames),
            "calder.demo;calder.demo.gr\xC3\xBC\xC3\x9F"
            "e;sandbox;");
  aNames.clear();
  repofun::collectPackages(aPackages, false, aNames);
  EXPECT_EQ(joined(aNames), "calder.demo;sandbox;");
}

TEST_F(PackageOperations, CreationWithAttributesTakesTheContentVendor) {
  repofun::NewPackageAttributes anAttributes;
  anAttributes.itsDescription = zqtc::string("with a unit");
  anAttributes.itsDeliveryUnit = zqtc::string("calder-demo");
  zqtc::string aUnit, aVendor;
  std::size_t aBefore = repositoryCalls();
  repofun::createPackageWithAttributes(zqtc::string("sandbox.unit"), anAttributes, false, aUnit,
                                       aVendor);
  EXPECT_EQ(repositoryCalls() - aBefore, 2u);
  EXPECT_EQ(text(aUnit), "CALDER_DEMO");
  EXPECT_EQ(text(aVendor), "calder.example");
  repofun::PackageAttributes aRead;
  repofun::readPackage(zqtc::string("sandbox.unit"), aRead);
  EXPECT_EQ(text(aRead.itsDeliveryUnit), "CALDER_DEMO");
  EXPECT_EQ(text(aRead.itsDuVendor), "calder.example");
  // No delivery unit, no vendor: no extra request.
  aBefore = repositoryCalls();
  repofun::createPackageWithAttributes(zqtc::string("sandbox.plain"),
                                       repofun::NewPackageAttributes(), false, aUnit, aVendor);
  EXPECT_EQ(repositoryCalls() - aBefore, 1u);
  EXPECT_EQ(text(aUnit) + text(aVendor), "");
}

TEST_F(PackageOperations, UpdateKeepsWhatIsUnset) {
  const zqtc::string anUnset("__unset__");
  repofun::PackageAttributes aNew{anUnset, anUnset, anUnset, anUnset, anUnset, anUnset, anUnset,
                                  anUnset, anUnset, anUnset, anUnset, anUnset, anUnset};
  aNew.itsDescription = zqtc::string("changed");
  aNew.itsDeliveryUnit = zqtc::string("x-y");
  aNew.itsResponsible = zqtc::string();
  setParameterFlag(parameters::jsonRequest());
  testing::internal::CaptureStdout();
  repofun::updatePackage(zqtc::string("sandbox"), aNew);
  zqtc::cout().flush();
  const std::string anEcho = testing::internal::GetCapturedStdout();
  // The description and delivery unit (canonical) change; an empty value is
  // sent empty; what is unset is sent as read.
  EXPECT_NE(anEcho.find("\"description\":\"changed\""), std::string::npos) << anEcho;
  EXPECT_NE(anEcho.find("\"delivery_unit\":\"X_Y\""), std::string::npos) << anEcho;
  EXPECT_NE(anEcho.find("\"responsible\":\"\""), std::string::npos) << anEcho;
  EXPECT_NE(anEcho.find("\"src_system\":\"CALDER\""), std::string::npos) << anEcho;
  repofun::PackageAttributes aRead;
  repofun::readPackage(zqtc::string("sandbox"), aRead);
  EXPECT_EQ(text(aRead.itsDescription), "changed");
  EXPECT_EQ(text(aRead.itsOrigLang), "en");
  EXPECT_TRUE(failsWith(failureOf([&] { repofun::updatePackage(zqtc::string("none"), aNew); }),
                        "Failed to read package \"none\" (", "40120"));
}

class ChangeTracking : public OperationsTest {};

TEST_F(ChangeTracking, ChangeIdsTakeTheirCanonicalForm) {
  const char* const aCases[][2] = {
      {"4711", "CALDER//4711"},
      {"00012", "CALDER//00012"},
      {"dev4711", "DEV//4711"},
      {"abcd", "ABC//D"},
      {"abc", "ABC"},
      {"dev//4711", "DEV//4711"},
      {"a//b", "A//B"},
      {"-12", "-12"},
      {"", ""},
  };
  for (const auto& aCase : aCases) {
    zqtc::string aCanonical("old");
    repofun::normalizeChangeId(zqtc::string(aCase[0]), aCanonical);
    EXPECT_EQ(text(aCanonical), aCase[1]) << aCase[0];
  }
}

TEST_F(ChangeTracking, ChangesFromCreationToRelease) {
  zqtc::string anId, aUsed, aUser;
  repofun::createChange(zqtc::string("Third change"), anId);
  EXPECT_EQ(text(anId), "CALDER//3");
  repofun::editChangeDescription(zqtc::string("3"), zqtc::string("Third, edited"), aUsed);
  EXPECT_EQ(text(aUsed), "CALDER//3");
  repofun::addContributor(zqtc::string("3"), zqtc::string("someone"), aUsed, aUser);
  EXPECT_EQ(text(aUser), "SOMEONE");
  repofun::editContributorComment(zqtc::string("3"), zqtc::string("someone"),
                                  zqtc::string("my part"), aUsed, aUser);
  repofun::validateContribution(zqtc::string("3"), zqtc::string("someone"), zqtc::string("checked"),
                                aUsed, aUser);
  RepositoryAccess::Change aChange;
  repofun::readChange(zqtc::string("3"), aChange);
  EXPECT_EQ(text(aChange.itsHeader.itsDescription), "Third, edited");
  EXPECT_EQ(aChange.itsContributors.size(), 2u);
  repofun::removeContributor(zqtc::string("3"), zqtc::string("someone"), aUsed, aUser);
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::removeContributor(zqtc::string("3"), zqtc::string("someone"),
                                                     aUsed, aUser);
                        }),
                        "Failed to remove contributor. Change id: CALDER//3, contributor: "
                        "SOMEONE (",
                        "40104"));

  // Entries move and changes merge between open changes.
  zqtc::vector<objects::ObjectId> anEntries;
  anEntries.push_back(object("calder.demo", "readme", "txt"));
  zqtc::string aSource, aTarget;
  repofun::moveChangeEntries(zqtc::string("1"), zqtc::string("3"), anEntries, aSource, aTarget);
  EXPECT_EQ(text(aSource) + " " + text(aTarget), "CALDER//1 CALDER//3");
  zqtc::vector<RepositoryAccess::Change> aChanges;
  repofun::getAffectedChanges(anEntries, aChanges);
  ASSERT_EQ(aChanges.size(), 1u);
  EXPECT_EQ(text(aChanges[0].itsHeader.itsChangeId), "CALDER//3");
  repofun::mergeChanges(zqtc::string("3"), zqtc::string("calder//1"), aSource, aTarget);
  EXPECT_EQ(text(aSource) + " " + text(aTarget), "CALDER//3 CALDER//1");
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::mergeChanges(zqtc::string("1"), zqtc::string("1"), aSource,
                                                aTarget);
                        }),
                        "Failed to merge changes. Source change Id: CALDER//1, target change "
                        "id: CALDER//1 (",
                        "40001"));

  repofun::releaseChange(zqtc::string("1"), aUsed);
  EXPECT_EQ(text(aUsed), "CALDER//1");
  // A released change is no longer open: the message shows the canonical id.
  EXPECT_TRUE(failsWith(failureOf([&] { repofun::releaseChange(zqtc::string("1"), aUsed); }),
                        "Failed to release change. Change id: CALDER//1 (", "40103"));
  repofun::createChange(zqtc::string("doomed"), anId);
  repofun::deleteChange(anId, aUsed);
  EXPECT_TRUE(failsWith(failureOf([&] { repofun::deleteChange(anId, aUsed); }),
                        "Failed to delete change. Change id: CALDER//4 (", "40102"));
  zqtc::vector<zqtc::string> anIds;
  anIds.push_back(zqtc::string("2"));
  anIds.push_back(zqtc::string("calder//1"));
  repofun::readChanges(anIds, aChanges);
  ASSERT_EQ(aChanges.size(), 2u);
  EXPECT_EQ(aChanges[0].itsHeader.itsStatus, 2);
  EXPECT_EQ(aChanges[1].itsHeader.itsStatus, 2);
  anIds.push_back(zqtc::string("99"));
  EXPECT_TRUE(failsWith(failureOf([&] { repofun::readChanges(anIds, aChanges); }),
                        "Failed to read changes (", "40102"));
  EXPECT_EQ(aChanges.size(), 2u);
}

TEST_F(ChangeTracking, FindAcceptsNoneFoundAndTheSwitchIsToggled) {
  RepositoryAccess::ChangeFilter aFilter;
  aFilter.itsContributor = zqtc::string("developer");
  zqtc::vector<RepositoryAccess::Change> aChanges;
  zqtc::string anId, aContributor;
  repofun::findChanges(aFilter, aChanges, anId, aContributor);
  EXPECT_EQ(aChanges.size(), 2u);
  EXPECT_EQ(text(aContributor), "DEVELOPER");
  aFilter.itsChangeId = zqtc::string("77");
  aChanges.resize(1);
  repofun::findChanges(aFilter, aChanges, anId, aContributor);
  EXPECT_TRUE(aChanges.empty());
  EXPECT_EQ(text(anId), "CALDER//77");

  zqtc::string aStatus;
  repofun::getChangeTrackingStatus(aStatus);
  EXPECT_EQ(text(aStatus), "disabled");
  repofun::toggleChangeTracking(zqtc::string("on"), false);
  repofun::getChangeTrackingStatus(aStatus);
  EXPECT_EQ(text(aStatus), "enabled");
  EXPECT_TRUE(
      failsWith(failureOf([] { repofun::toggleChangeTracking(zqtc::string("off"), false); }),
                "Failed to toggle change tracking (", "40103"));
  repofun::toggleChangeTracking(zqtc::string("off"), true);
  repofun::getChangeTrackingStatus(aStatus);
  EXPECT_EQ(text(aStatus), "disabled");
}

TEST_F(ChangeTracking, ACreatedChangeInSimulationHasNoId) {
  setParameterFlag(parameters::simulate());
  testing::internal::CaptureStdout();
  zqtc::string anId("old");
  repofun::createChange(zqtc::string("imagined"), anId);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(text(anId), "");
}

}  // namespace
