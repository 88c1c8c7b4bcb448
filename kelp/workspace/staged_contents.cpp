// Staged contents: written and hashed piece by piece, read back, removed.
#include "kelp/workspace/staged_contents.h"

#include <algorithm>
#include <charconv>

#include "kelp/base/system_error.h"
#include "kelp/base/utils.h"
#include "platform/file_reading.h"
#include "platform/process_identity.h"

namespace RepositoryAccess {

namespace {

// A staged content is read back in pieces of this size at most.
constexpr std::size_t kStagedPiece = 1 << 20;

}  // namespace

StagedContent::~StagedContent() { (void)platform::delete_file(itsPath.c_str()); }

void StagedContentWriter::append(const char* theBytes, std::size_t theCount) {
  // The hash takes at most 4 GiB at a time.
  for (std::size_t aDone = 0; aDone < theCount;) {
    const std::size_t aCount = std::min<std::size_t>(theCount - aDone, 1u << 30);
    itsHash.input(theBytes + aDone, static_cast<std::uint32_t>(aCount));
    aDone += aCount;
  }
  itsFile.append(theBytes, theCount);
  itsSize += theCount;
}

RCP<StagedContent> StagedContentWriter::finish() {
  itsFile.finish();
  // From here the content owns the file: it is removed with the content.
  RCP<StagedContent> aContent(new StagedContent(itsFile.path(), itsSize, itsHash.text()));
  return aContent;
}

ContentStaging::ContentStaging(const zqtc::string& theSettingsDirectory, std::uint64_t theSmallest)
    : itsDirectory(stagingDirectoryName(theSettingsDirectory)), itsSmallest(theSmallest) {}

RCP<StagedContentWriter> ContentStaging::begin() {
  if (!itsDirectoryMade) {
    sys::createPrivateDir(itsDirectory);
    itsDirectoryMade = true;
  }
  // "<process id>.<n>": unique among the runs that hold the workspace's
  // lock one after another, and emptied with the directory at the next.
  char aName[32];
  char* anEnd = std::to_chars(aName, aName + 10, platform::current_process_id()).ptr;
  *anEnd++ = '.';
  anEnd = std::to_chars(anEnd, aName + sizeof aName, itsNext++).ptr;
  zqtc::string aPath;
  sys::concatPath(itsDirectory, zqtc::string(aName, static_cast<std::size_t>(anEnd - aName)),
                  aPath);
  return RCP<StagedContentWriter>(new StagedContentWriter(aPath));
}

zqtc::string stagingDirectoryName(const zqtc::string& theSettingsDirectory) {
  zqtc::string aPath;
  sys::concatPath(theSettingsDirectory, zqtc::string("staging"), aPath);
  return aPath;
}

void removeStagedContents(const zqtc::string& theSettingsDirectory) {
  const zqtc::string aDirectory = stagingDirectoryName(theSettingsDirectory);
  if (sys::dirExists(aDirectory)) sys::removeDirWithFiles(aDirectory, true);
}

StagedContentReader::StagedContentReader(const StagedContent& theContent) : itsContent(theContent) {
  std::uint64_t aSize = 0;
  const int anError = platform::open_file_for_reading(theContent.path().c_str(), &itsFile, &aSize);
  if (anError != 0) {
    KELP_FAIL("aFileHandle != INVALID_HANDLE_VALUE",
              "Failed to open file for reading (readFile): \""
                  << theContent.path()
                  << "\". System error code: " << sys::systemError(anError, theContent.path()));
  }
  if (aSize != theContent.size()) {
    KELP_FAIL(
        "aSize == theContent.size()",
        "Cannot read from file (not all bytes read) (readFile): \"" << theContent.path() << "\".");
  }
}

const char* StagedContentReader::next(std::size_t& theCount) {
  theCount = 0;
  const std::uint64_t aLeft = itsContent.size() - itsRead;
  if (aLeft == 0) return nullptr;
  const std::size_t aWanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(aLeft, kStagedPiece));
  if (itsPiece.size() < aWanted) itsPiece.resize(aWanted);
  while (theCount < aWanted) {
    std::size_t aGot = 0;
    const int anError =
        platform::read_some(itsFile.get(), itsPiece.data() + theCount, aWanted - theCount, &aGot);
    if (anError != 0 || aGot == 0) {
      KELP_FAIL("aSuccess", "Cannot read from file (no success) (readFile): \""
                                << itsContent.path() << "\". System error code: "
                                << sys::systemError(anError, itsContent.path()));
    }
    theCount += aGot;
  }
  itsRead += theCount;
  return itsPiece.data();
}

}  // namespace RepositoryAccess
