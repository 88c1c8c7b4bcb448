// An object's content as it was read from the repository: its bytes in
// memory, or, for a content long enough to be staged, the staged file that
// holds them (staged_contents.h), which the checkout renames into place
// instead of writing the bytes. Copies share the bytes or the file; a
// content is never changed once read.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/hash/content_hash.h"
#include "kelp/workspace/staged_contents.h"
#include "zqt/base/string.h"

namespace repofun {

class Content {
 public:
  // No content: the entry of a map that holds none.
  Content() = default;
  // Not explicit: a content in memory stands where its bytes do.
  Content(RCP<zqtc::string> theBytes) : itsBytes(static_cast<RCP<zqtc::string>&&>(theBytes)) {}
  explicit Content(RCP<RepositoryAccess::StagedContent> theStaged)
      : itsStaged(static_cast<RCP<RepositoryAccess::StagedContent>&&>(theStaged)) {}

  bool isNull() const noexcept { return itsBytes.isNull() && itsStaged.isNull(); }
  bool isStaged() const noexcept { return !itsStaged.isNull(); }
  // The bytes of a content in memory; null for a staged one.
  const RCP<zqtc::string>& bytes() const noexcept { return itsBytes; }
  // The file of a staged content; null for one in memory.
  const RCP<RepositoryAccess::StagedContent>& staged() const noexcept { return itsStaged; }
  std::uint64_t size() const noexcept {
    return isStaged() ? itsStaged->size() : itsBytes.isNull() ? 0 : itsBytes->size();
  }
  // The content hash of the bytes (hash::calc), which a staged content
  // knows from its writing.
  zqtc::string sha1Value() const {
    return isStaged() ? itsStaged->sha1Value() : hash::calc(*itsBytes);
  }

 private:
  RCP<zqtc::string> itsBytes;
  RCP<RepositoryAccess::StagedContent> itsStaged;
};

}  // namespace repofun
