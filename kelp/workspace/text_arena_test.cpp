// The text arena: what it hands out stays where it was put, whatever
// follows, a text larger than a block included.
#include "kelp/workspace/text_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using RepositoryAccess::TextArena;

TEST(TextArenaTest, EveryTextStaysAsItWasWritten) {
  // Sizes around a block's (64 KiB), an empty text, many small ones.
  std::vector<std::size_t> aSizes = {0, 1, 65535, 65536, 200000, 3, 65534, 0, 70000};
  for (std::size_t i = 0; i < 5000; ++i) aSizes.push_back(i % 97);
  TextArena anArena;
  std::vector<zqtc::string> aViews;
  for (std::size_t i = 0; i < aSizes.size(); ++i) {
    char* const aText = anArena.allocate(aSizes[i]);
    std::memset(aText, 'a' + static_cast<int>(i % 26), aSizes[i]);
    aViews.push_back(TextArena::view(aText, aSizes[i]));
  }
  for (std::size_t i = 0; i < aSizes.size(); ++i) {
    ASSERT_EQ(std::string(aViews[i].c_str()),
              std::string(aSizes[i], static_cast<char>('a' + i % 26)))
        << "text " << i << " of " << aSizes[i] << " characters";
  }
  // Taken over by another arena, the texts go with it, beside its own.
  TextArena anOther;
  char* const anOwn = anOther.allocate(5);
  std::memcpy(anOwn, "owned", 5);
  const zqtc::string anOwnView = TextArena::view(anOwn, 5);
  {
    TextArena aTaken;
    aTaken.adopt(anArena);
    anOther.adopt(aTaken);
  }
  EXPECT_EQ(std::strlen(aViews[4].c_str()), 200000u);
  EXPECT_EQ(anOwnView, "owned");
  char* const aNext = anOther.allocate(3);
  std::memcpy(aNext, "new", 3);
  EXPECT_EQ(TextArena::view(aNext, 3), "new");
  EXPECT_EQ(std::string(aViews.back().c_str()),
            std::string(aSizes.back(), 'a' + (aSizes.size() - 1) % 26));
}

}  // namespace
