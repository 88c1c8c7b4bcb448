// The parts of a reply of object contents that are staged as they come in
// (staged_contents.h) instead of being held by the message: a text or a
// binary part of at least the staging's size. The binary part of a pair
// whose text part holds bytes is not read at all, since the content is the
// text then (object_reading.h). One reply, one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/repository/framed_message_reader.h"
#include "kelp/workspace/staged_contents.h"
#include "zqt/base/map.h"

namespace repofun {

class StagedAttachments final : public RepositoryAccess::PartHandler {
 public:
  // theStaging must outlive this.
  explicit StagedAttachments(RepositoryAccess::ContentStaging& theStaging) noexcept
      : itsStaging(theStaging) {}

  Use use(std::int32_t theIndex, std::int64_t theLength) override;
  void append(const char* theBytes, std::size_t theCount) override;
  void finish() override;

  // The staged content of part theIndex of the reply (1-based, as use
  // counts), or null when that part was not staged.
  RCP<RepositoryAccess::StagedContent> staged(std::int32_t theIndex) const;
  RepositoryAccess::ContentStaging& staging() const noexcept { return itsStaging; }

 private:
  RepositoryAccess::ContentStaging& itsStaging;
  bool itsTextHolds = false;  // the text part of the pair read last holds bytes
  std::int32_t itsTaken = 0;  // the part being staged
  RCP<RepositoryAccess::StagedContentWriter> itsWriter;
  zqtc::map<std::int32_t, RCP<RepositoryAccess::StagedContent>> itsStaged;  // by part
};

}  // namespace repofun
