// Staging the long parts of a reply of object contents.
#include "kelp/operations/staged_attachments.h"

namespace repofun {

StagedAttachments::Use StagedAttachments::use(std::int32_t theIndex, std::int64_t theLength) {
  if (theIndex % 2 == 1) {
    itsTextHolds = theLength > 0;
  } else if (itsTextHolds) {
    return Use::skip;
  }
  if (!itsStaging.stages(static_cast<std::uint64_t>(theLength))) return Use::keep;
  itsTaken = theIndex;
  itsWriter = itsStaging.begin();
  return Use::take;
}

void StagedAttachments::append(const char* theBytes, std::size_t theCount) {
  itsWriter->append(theBytes, theCount);
}

void StagedAttachments::finish() {
  itsStaged[itsTaken] = itsWriter->finish();
  itsWriter = RCP<RepositoryAccess::StagedContentWriter>();
}

RCP<RepositoryAccess::StagedContent> StagedAttachments::staged(std::int32_t theIndex) const {
  const auto aStaged = itsStaged.find(theIndex);
  return aStaged == itsStaged.end() ? RCP<RepositoryAccess::StagedContent>() : aStaged->second;
}

}  // namespace repofun
