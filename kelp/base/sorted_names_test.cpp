// The flat name set against zqtc::set<zqtc::string> as the reference: for
// each case both are built from the same names by the same operations and
// must hold the same names in the same order.
#include "kelp/base/sorted_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace {

using ReferenceSet = zqtc::set<zqtc::string>;

std::vector<zqtc::string> sortedNamesOf(const std::vector<const char*>& theTexts) {
  std::vector<zqtc::string> aNames;
  for (const char* aText : theTexts) aNames.emplace_back(aText);
  return aNames;
}

void expectSameNames(const SortedNames& theFlat, const ReferenceSet& theReference,
                     const char* theCase) {
  SCOPED_TRACE(theCase);
  ASSERT_EQ(theFlat.size(), theReference.size());
  EXPECT_EQ(theFlat.empty(), theReference.empty());
  auto aReference = theReference.begin();
  for (const zqtc::string& aName : theFlat) EXPECT_EQ(aName, *aReference++);
  EXPECT_EQ(theFlat.toSet().size(), theReference.size());
}

struct NamesCase {
  const char* itsLabel;
  std::vector<const char*> itsFirst;   // inserted one by one
  std::vector<const char*> itsSecond;  // inserted as one range afterwards
};

const std::vector<NamesCase> namesCases = {
    {"empty", {}, {}},
    {"empty range into names", {"/w/a", "/w/b"}, {}},
    {"range into empty", {}, {"/w/b", "/w/a"}},
    {"in order", {"/w/a", "/w/b", "/w/c"}, {"/w/d", "/w/e"}},
    {"reverse order", {"/w/c", "/w/b", "/w/a"}, {"/w/z", "/w/y"}},
    {"duplicates", {"/w/a", "/w/a", "/w/b", "/w/a"}, {"/w/b", "/w/b", "/w/c", "/w/a"}},
    {"prefix first", {"/w/ab", "/w/a", "/w/abc"}, {"/w/a/b", "/w/a"}},
    // '-' and '.' sort before '/', '0' after it: a directory's files and
    // its subdirectory's names interleave.
    {"separator order", {"/w/p/x", "/w/p.txt", "/w/p-1", "/w/p0"}, {"/w/p/a", "/w/p-2/b", "/w/p"}},
    // Bytes above 0x7f sort after ASCII, as unsigned bytes.
    {"non-ASCII", {"/w/\xc3\xa4", "/w/z", "/w/\xe2\x82\xac"}, {"/w/\x7f", "/w/a\xff", "/w/a"}},
    {"merge interleaved", {"/w/b", "/w/d", "/w/f"}, {"/w/a", "/w/c", "/w/d", "/w/g"}},
    {"merge after", {"/w/a", "/w/b"}, {"/w/b", "/w/c"}},
};

TEST(SortedNamesTest, HoldsWhatAnOrderedSetHolds) {
  for (const NamesCase& aCase : namesCases) {
    SortedNames aFlat;
    ReferenceSet aReference;
    for (const zqtc::string& aName : sortedNamesOf(aCase.itsFirst)) {
      const bool aNew = aReference.insert(aName).second;
      EXPECT_EQ(aFlat.insert(aName).second, aNew) << aCase.itsLabel << ": " << aName.c_str();
    }
    expectSameNames(aFlat, aReference, aCase.itsLabel);
    const std::vector<zqtc::string> aSecond = sortedNamesOf(aCase.itsSecond);
    aFlat.insert(aSecond.begin(), aSecond.end());
    aReference.insert(aSecond.begin(), aSecond.end());
    expectSameNames(aFlat, aReference, aCase.itsLabel);

    // Finding: every held name and each name asked about, held or not.
    std::vector<zqtc::string> anAsked = sortedNamesOf(aCase.itsFirst);
    anAsked.insert(anAsked.end(), aSecond.begin(), aSecond.end());
    for (const char* anOther : {"", "/w", "/w/", "/w/a0", "/w/\xc3"}) anAsked.emplace_back(anOther);
    for (const zqtc::string& aName : anAsked) {
      SCOPED_TRACE(aCase.itsLabel);
      EXPECT_EQ(aFlat.count(aName), aReference.count(aName)) << aName.c_str();
      EXPECT_EQ(aFlat.contains(aName), aReference.count(aName) == 1) << aName.c_str();
      const auto aFound = aFlat.find(aName);
      EXPECT_EQ(aFound == aFlat.end(), aReference.find(aName) == aReference.end());
      const auto aBound = aFlat.lower_bound(aName);
      const auto aReferenceBound = aReference.lower_bound(aName);
      ASSERT_EQ(aBound == aFlat.end(), aReferenceBound == aReference.end()) << aName.c_str();
      if (aBound != aFlat.end()) {
        EXPECT_EQ(*aBound, *aReferenceBound);
      }
    }

    // Built at once from the names, in any order and repeated.
    zqtc::vector<zqtc::string> aTaken;
    for (const zqtc::string& aName : anAsked) aTaken.push_back(aName);
    ReferenceSet aTakenReference(anAsked.begin(), anAsked.end());
    expectSameNames(SortedNames(std::move(aTaken)), aTakenReference, aCase.itsLabel);
  }
}

TEST(SortedNamesTest, UnionAndDifferenceInOnePass) {
  for (const NamesCase& aCase : namesCases) {
    const std::vector<zqtc::string> aFirstNames = sortedNamesOf(aCase.itsFirst);
    const std::vector<zqtc::string> aSecondNames = sortedNamesOf(aCase.itsSecond);
    const SortedNames aFirst(aFirstNames.begin(), aFirstNames.end());
    const SortedNames aSecond(aSecondNames.begin(), aSecondNames.end());
    const ReferenceSet aFirstReference(aFirstNames.begin(), aFirstNames.end());
    const ReferenceSet aSecondReference(aSecondNames.begin(), aSecondNames.end());

    SortedNames aUnion;
    std::set_union(aFirst.begin(), aFirst.end(), aSecond.begin(), aSecond.end(),
                   std::back_inserter(aUnion));
    ReferenceSet aUnionReference = aFirstReference;
    aUnionReference.insert(aSecondReference.begin(), aSecondReference.end());
    expectSameNames(aUnion, aUnionReference, aCase.itsLabel);

    SortedNames aDifference;
    std::set_difference(aFirst.begin(), aFirst.end(), aSecond.begin(), aSecond.end(),
                        std::back_inserter(aDifference));
    ReferenceSet aDifferenceReference;
    for (const zqtc::string& aName : aFirstReference)
      if (aSecondReference.count(aName) == 0) aDifferenceReference.insert(aName);
    expectSameNames(aDifference, aDifferenceReference, aCase.itsLabel);

    EXPECT_EQ(aFirst == aSecond, aFirstReference == aSecondReference) << aCase.itsLabel;
  }
}

// Names appended as views of memory the caller keeps (appendSharing), then
// names merged in, in any order, and inserted one by one between them: the
// set reorders them as it does owned names, and a view it shares shows the
// caller's text, not a copy of it.
TEST(SortedNamesTest, SharedViewsMergeAsOwnedNamesDo) {
  // Names longer than a string holds in itself, and short ones.
  const std::string aLong(48, 'l');
  for (const NamesCase& aCase : namesCases) {
    std::vector<std::string> aTexts;
    for (const char* aText : aCase.itsFirst) aTexts.push_back(aText + aLong);
    for (const char* aText : aCase.itsFirst) aTexts.push_back(aText);
    std::sort(aTexts.begin(), aTexts.end());
    aTexts.erase(std::unique(aTexts.begin(), aTexts.end()), aTexts.end());
    SortedNames aNames;
    ReferenceSet aReference;
    for (const std::string& aText : aTexts) {
      aNames.push_back_sharing(zqtc::string::view(aText.data(), aText.size()));
      aReference.insert(zqtc::string(aText.c_str()));
    }
    if (!aTexts.empty()) {
      EXPECT_EQ(static_cast<const void*>(aNames.begin()->data()), aTexts.front().data())
          << aCase.itsLabel;
    }
    std::vector<std::string> aMore;
    for (const char* aText : aCase.itsSecond) aMore.push_back(aText + aLong);
    std::vector<zqtc::string> aViews;
    for (const std::string& aText : aMore) {
      aViews.push_back(zqtc::string::view(aText.data(), aText.size()));
      aReference.insert(zqtc::string(aText.c_str()));
    }
    aNames.insertSharing(aViews.begin(), aViews.end());
    for (const char* aText : aCase.itsSecond) {
      aNames.insert(zqtc::string(aText));
      aReference.insert(zqtc::string(aText));
    }
    expectSameNames(aNames, aReference, aCase.itsLabel);
  }
}

// Names a producer appends straight to the set's storage (appendWith), as
// views and in any order, join the held ones as a range inserted does; a
// producer that fails after appending some leaves the set as it was.
TEST(SortedNamesTest, NamesAppendedByAProducerJoinAsARangeDoes) {
  const std::string aLong(48, 'l');
  for (const NamesCase& aCase : namesCases) {
    const std::vector<zqtc::string> aFirstNames = sortedNamesOf(aCase.itsFirst);
    std::vector<std::string> aTexts;
    for (const char* aText : aCase.itsSecond) aTexts.push_back(aText + aLong);
    SortedNames aNames(aFirstNames.begin(), aFirstNames.end());
    ReferenceSet aReference(aFirstNames.begin(), aFirstNames.end());
    const ReferenceSet aBefore = aReference;
    const auto anAppend = [&](zqtc::vector<zqtc::string>& theNames) {
      for (const std::string& aText : aTexts)
        appendSharing(theNames, zqtc::string::view(aText.data(), aText.size()));
    };
    EXPECT_THROW(aNames.appendWith([&](zqtc::vector<zqtc::string>& theNames) {
      anAppend(theNames);
      throw std::runtime_error("listing failed");
    }),
                 std::runtime_error);
    expectSameNames(aNames, aBefore, aCase.itsLabel);
    aNames.appendWith(anAppend);
    for (const std::string& aText : aTexts) aReference.insert(zqtc::string(aText.c_str()));
    expectSameNames(aNames, aReference, aCase.itsLabel);
  }
}

}  // namespace
