// The strings of status records: a view shows its owner's characters
// until a copy is taken, which owns its own and outlives them; a move
// takes over what it moves, view or copy.
#include "kelp/workspace/record_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using RepositoryAccess::RecordText;

// The owner's characters are written over after the record's strings are
// taken: what still shows the old text is owned, what shows the new one a view.
TEST(RecordTextTest, CopiesOwnTheirCharactersAndViewsShowTheOwners) {
  char anOwner[] = "0123456789abcdef0123456789abcdef0123456789";
  const std::size_t aSize = std::strlen(anOwner);
  const std::string anOld(anOwner);
  RecordText aView = RecordText::view(anOwner, aSize);
  const RecordText aCopy(aView);
  RecordText anAssigned;
  anAssigned = aView;
  RecordText aMoved(std::move(aView));
  const RecordText aFromString{zqtc::string(anOwner)};
  const zqtc::string aViewString = aMoved.str();
  const zqtc::string aCopiedString(aViewString);

  std::memset(anOwner, 'z', aSize);
  const std::string aNew(aSize, 'z');
  struct Case {
    const char* itsName;
    const RecordText* itsText;
    const std::string* itsExpected;
  };
  for (const Case& aCase :
       {Case{"copy", &aCopy, &anOld}, Case{"assigned", &anAssigned, &anOld},
        Case{"from a string", &aFromString, &anOld}, Case{"moved view", &aMoved, &aNew}}) {
    const char* const aName = aCase.itsName;
    const RecordText* const aText = aCase.itsText;
    const std::string* const anExpected = aCase.itsExpected;
    EXPECT_EQ(std::string(aText->c_str()), *anExpected) << aName;
    EXPECT_EQ(aText->size(), aSize) << aName;
    EXPECT_EQ(std::strlen(aText->c_str()), aSize) << aName << ": ends with a zero";
  }
  EXPECT_EQ(std::string(aCopiedString.c_str()), anOld) << "a copy of the string view is owned";
  EXPECT_EQ(std::string(aViewString.c_str()), aNew);
  EXPECT_TRUE(aView.empty()) << "moved from";
  EXPECT_EQ(std::string(aView.c_str()), "");
}

// Assignments over owned and viewed texts, a copy to itself included, leave each
// side what it was given and free what they replace (the sanitizer runs
// find a leak or a double free).
TEST(RecordTextTest, AssignmentsReplaceWhatTheyOverwrite) {
  const char aShown[] = "shown";
  RecordText anOwned(zqtc::string("a hash of more than forty characters, owned here"));
  RecordText aView = RecordText::view(aShown, 5);
  RecordText aTarget{zqtc::string("replaced")};
  aTarget = anOwned;
  EXPECT_EQ(aTarget, zqtc::string("a hash of more than forty characters, owned here"));
  EXPECT_NE(aTarget.c_str(), anOwned.c_str()) << "a copy has its own characters";
  aTarget = std::move(aView);
  EXPECT_EQ(aTarget.c_str(), aShown) << "a moved view still shows its owner's characters";
  aTarget = std::move(anOwned);
  EXPECT_EQ(aTarget, "a hash of more than forty characters, owned here");
  EXPECT_TRUE(anOwned.empty());
  const RecordText& aSame = aTarget;
  aTarget = aSame;
  EXPECT_EQ(aTarget, "a hash of more than forty characters, owned here");
  const RecordText anEmpty{zqtc::string("")};
  EXPECT_TRUE(anEmpty.empty());
  EXPECT_EQ(std::strlen(anEmpty.c_str()), 0u);
}

}  // namespace
