// The blocks of a TextArena.
#include "kelp/workspace/text_arena.h"

#include <utility>

#include "zqt/base/allocator.h"

namespace RepositoryAccess {

namespace {

// A block's size unless one text needs more: a few hundred records of the
// status file a block.
constexpr std::size_t textArenaBlockSize = 64 * 1024;

}  // namespace

TextArena::~TextArena() {
  for (char* aBlock : itsBlocks)
    zqtc::allocator::deallocate(zqtc::allocator::get_default(), aBlock);
}

void TextArena::adopt(TextArena& theOther) {
  itsBlocks.reserve(itsBlocks.size() + theOther.itsBlocks.size());
  for (char*& aBlock : theOther.itsBlocks) itsBlocks.push_back(std::exchange(aBlock, nullptr));
  theOther.itsBlocks.clear();
  // The rest of the last block taken over is room for what follows.
  itsNext = theOther.itsNext;
  itsLeft = theOther.itsLeft;
  theOther.itsNext = nullptr;
  theOther.itsLeft = 0;
  itsKept.reserve(itsKept.size() + theOther.itsKept.size());
  for (const RCP<zqtc::string>& aText : theOther.itsKept) itsKept.push_back(aText);
  theOther.itsKept.clear();
}

void TextArena::keep(const RCP<zqtc::string>& theText) { itsKept.push_back(theText); }

char* TextArena::allocate(std::size_t theSize) {
  const std::size_t aNeeded = theSize + 1;
  if (aNeeded > itsLeft) {
    const std::size_t aSize = aNeeded > textArenaBlockSize ? aNeeded : textArenaBlockSize;
    // The slot first: a block is never left without one that frees it.
    itsBlocks.push_back(nullptr);
    itsNext = static_cast<char*>(zqtc::allocator::allocate(zqtc::allocator::get_default(), aSize));
    itsBlocks.back() = itsNext;
    itsLeft = aSize;
  }
  char* const aText = itsNext;
  itsNext += aNeeded;
  itsLeft -= aNeeded;
  return aText;
}

}  // namespace RepositoryAccess
