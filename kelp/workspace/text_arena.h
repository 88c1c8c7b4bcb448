// Texts laid side by side in a few large blocks and freed together: for
// many small values that live exactly as long as their owner (the records
// the status file read), one allocation a block instead of one a value, and
// one free a block when the owner goes. A text read whole (a file's) can be
// kept as one more block, for values written over it where it stands.
// One thread only.
#pragma once

#include <cstddef>

#include "kelp/base/rcp.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

class TextArena {
 public:
  TextArena() = default;
  ~TextArena();
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // Room for theSize characters and the zero after them, which the caller
  // writes. Valid until the arena is destroyed; never moved.
  char* allocate(std::size_t theSize);
  // Takes over theOther's texts, which stay where they are, keeping its
  // own: what the arena handed out stays valid until it is destroyed.
  void adopt(TextArena& theOther);
  // Keeps theText, whose characters views may show, as long as the arena.
  void keep(const RCP<zqtc::string>& theText);
  // A read-only view of the theSize characters at theText, which allocate
  // gave and the caller filled, with the zero written after them.
  static zqtc::string view(char* theText, std::size_t theSize) noexcept {
    theText[theSize] = '\0';
    return zqtc::string::view(theText, theSize);
  }

 private:
  zqtc::vector<char*> itsBlocks;
  zqtc::vector<RCP<zqtc::string>> itsKept;
  char* itsNext = nullptr;
  std::size_t itsLeft = 0;
};

}  // namespace RepositoryAccess
