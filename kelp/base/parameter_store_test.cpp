// The parameter store and the tool's reference pointer.
#include "kelp/base/parameter_store.h"

#include <gtest/gtest.h>

#include "kelp/base/names.h"
#include "kelp/base/rcp.h"
#include "kelp/base/testing/failure_message.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace {

// Counts its destructions.
struct Tracked {
  explicit Tracked(int* theDeaths) : itsDeaths(theDeaths) {}
  ~Tracked() { ++*itsDeaths; }
  int* itsDeaths;
};

// Installs a fresh empty store for each test.
class ParameterStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { setParameters(RCP<ParameterStore>(new ParameterStore())); }
};

zqtc::string values(const SharedString& theName) {
  zqtc::vector<zqtc::string> aValues;
  getParameterValues(theName, aValues);
  zqtc::string aText;
  for (const zqtc::string& aValue : aValues) aText += "[" + aValue + "]";
  return aText;
}

TEST(RcpTest, SharesCountsAndDeletesOnce) {
  int aDeaths = 0;
  {
    RCP<Tracked> aFirst(new Tracked(&aDeaths));
    RCP<Tracked> aSecond(aFirst);
    {
      RCP<Tracked> aThird(aSecond);
      EXPECT_EQ(aFirst.useCount(), 3);
    }
    EXPECT_EQ(aFirst.useCount(), 2);
    const RCP<Tracked>& aSame = aSecond;
    aSecond = aSame;   // self-assignment keeps the count
    aSecond = aFirst;  // a copy of the same group too
    EXPECT_EQ(aFirst.useCount(), 2);
    EXPECT_EQ(aDeaths, 0);
  }
  EXPECT_EQ(aDeaths, 1);
}

TEST(RcpTest, AssigningANewObjectDeletesTheOldOneFirst) {
  int anOldDeaths = 0;
  int aNewDeaths = 0;
  RCP<Tracked> aPointer(new Tracked(&anOldDeaths));
  aPointer = RCP<Tracked>(new Tracked(&aNewDeaths));
  EXPECT_EQ(anOldDeaths, 1);
  EXPECT_EQ(aNewDeaths, 0);
  EXPECT_EQ(aPointer.useCount(), 1);
}

TEST(RcpTest, EmptyAccessFailsWithTheNullPointerMessage) {
  RCP<zqtc::string> anEmpty;
  RCP<zqtc::string> aCopy(anEmpty);
  EXPECT_EQ(anEmpty.useCount(), 2);
  EXPECT_TRUE(aCopy.isNull());
  try {
    aCopy->size();
    FAIL() << "no error";
  } catch (const zqtc::exception& anError) {
    EXPECT_EQ(messageOf(anError), "RCP nullpointer exception");
    EXPECT_EQ(anError.error_code(), 100);
  }
}

TEST(NamesTest, ConstantsAreSharedAndFamiliesDistinct) {
  EXPECT_EQ(&parameters::workSpace(), &parameters::workSpace());
  EXPECT_EQ(parameters::workSpace().getValue(), "workSpace");
  EXPECT_EQ(actions::delete_().getValue(), "delete");
  EXPECT_EQ(actions::export_().getValue(), "export");
  EXPECT_NE(parameters::version().get(), actions::version().get());
  EXPECT_EQ(parameters::version().getValue(), actions::version().getValue());
}

TEST_F(ParameterStoreTest, EntriesOfOneNameKeepTheirOrderAndTheFirstWins) {
  setParameterValue(parameters::package(), zqtc::string("x"));
  setParameterValue(parameters::package(), zqtc::string("y"));
  EXPECT_EQ(getParameterValue(parameters::package()), "x");
  EXPECT_EQ(values(parameters::package()), "[x][y]");
  zqtc::vector<zqtc::string> aTwice;
  getParameterValues(parameters::package(), aTwice);
  getParameterValues(parameters::package(), aTwice);
  EXPECT_EQ(aTwice.size(), 4u);
  EXPECT_EQ(eraseParameter(parameters::package()), 2u);
  EXPECT_FALSE(isParameterSet(parameters::package()));
  EXPECT_EQ(eraseParameter(parameters::package()), 0u);
  EXPECT_EQ(getParameters().size(), 0u);
}

TEST_F(ParameterStoreTest, FlagsAndAbsentNames) {
  setParameterFlag(parameters::verbose());
  EXPECT_TRUE(isParameterSet(parameters::verbose()));
  EXPECT_EQ(getParameterValue(parameters::verbose()), "");
  // The shared empty string for absent names, a new one from getParameter.
  EXPECT_EQ(&getParameterValue(parameters::key()), &getParameterValue(parameters::userName()));
  const SharedString aFirst = getParameter(parameters::key());
  const SharedString aSecond = getParameter(parameters::key());
  EXPECT_NE(aFirst.get(), aSecond.get());
  EXPECT_EQ(values(parameters::key()), "");
}

TEST_F(ParameterStoreTest, EntriesShareTheirStrings) {
  const int aNameCount = parameters::hostName().useCount();
  setParameterValue(parameters::hostName(), zqtc::string("h:1"));
  EXPECT_EQ(parameters::hostName().useCount(), aNameCount + 1);
  const SharedString aValue = getParameter(parameters::hostName());
  *aValue = "changed";
  EXPECT_EQ(getParameterValue(parameters::hostName()), "changed");
  // A name built from another constant of equal text finds the entry.
  setParameterValue(actions::version(), zqtc::string("3"));
  EXPECT_EQ(getParameterValue(parameters::version()), "3");
}

TEST_F(ParameterStoreTest, NamesOrderByBytes) {
  setParameterFlag(parameters::workSpace());
  setParameterFlag(parameters::with());
  setParameterFlag(parameters::dUCheck());
  setParameterFlag(parameters::debug());
  setParameterFlag(parameters::debugPaths());
  zqtc::string anOrder;
  for (const auto& anEntry : getParameters()) anOrder += anEntry.first.getValue() + " ";
  EXPECT_EQ(anOrder, "dUCheck debug debugPaths with workSpace ");
}

TEST_F(ParameterStoreTest, SettingTheSameStoreAgainChangesNothing) {
  setParameterFlag(parameters::trace());
  RCP<ParameterStore> aStore = getParameterStore();
  setParameters(aStore);
  EXPECT_TRUE(isParameterSet(parameters::trace()));
  EXPECT_EQ(aStore.useCount(), 2);
}

TEST(ParameterStoreMatchTest, KeywordsIgnoreCaseStoreKeysDoNot) {
  EXPECT_TRUE(matchesIgnoreCase(actions::checkOut(), zqtc::string("CHECKOUT")));
  EXPECT_FALSE(matchesIgnoreCase(actions::checkOut(), zqtc::string("check")));
  EXPECT_TRUE(
      matchesKeyword(SharedString(new zqtc::string("TRACKEDpackages")), whats::trackedPackages()));
}

}  // namespace
