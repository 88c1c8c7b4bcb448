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
  Content() : itsBytes(none<zqtc::string>()), itsStaged(none<RepositoryAccess::StagedContent>()) {}
  // Not explicit: a content in memory stands where its bytes do.
  Content(const RCP<zqtc::string>& theBytes)
      : itsBytes(theBytes), itsStaged(none<RepositoryAccess::StagedContent>()) {}
  explicit Content(const RCP<RepositoryAccess::StagedContent>& theStaged)
      : itsBytes(none<zqtc::string>()), itsStaged(theStaged) {}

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
  // The empty RCP of its kind that every content's empty side shares, so
  // that a content costs no counter of its own for the side it lacks (a
  // read of many objects holds one content each). Never destroyed: a
  // content may go after the statics.
  template <class T>
  static const RCP<T>& none() {
    static const RCP<T>* const aNone = new RCP<T>();
    return *aNone;
  }

  RCP<zqtc::string> itsBytes;
  RCP<RepositoryAccess::StagedContent> itsStaged;
};

}  // namespace repofun
