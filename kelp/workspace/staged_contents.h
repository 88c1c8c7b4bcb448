// Contents staged in the workspace before they take their place: a content
// of a reply too long to be held in memory is written, as it comes in, to
// a file of its own in the settings directory's subdirectory "staging"
// (docs/workspace_files.md), hashed as it is written, and later renamed
// over the file it is for (sys::FileBatch::adopt).
//
// Rules these keep:
// * A staged file lies in the settings directory, never in the workspace's
//   tree: until its rename nothing that the user sees or that the status
//   reads has changed. Its rename is the atomic replacement of every other
//   write (the file synced first); its directory is the workspace's, so
//   that the rename stays within one file system.
// * A staged content that never takes its place is removed when its last
//   reference goes, and one whose writing broke off at once.
// * The staging directory is emptied whenever a run opens the workspace
//   with nobody else holding its lock (WorkSpace::open), so that what a run
//   killed while it received left behind goes with the next run.
// * Nothing is staged in simulation mode: ContentStaging is not made then.
// One thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/base/sys.h"
#include "kelp/hash/content_hash.h"
#include "platform/file.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

// A content held in a staged file: its path, size and content hash
// (hash::calc of its bytes).
class StagedContent {
 public:
  StagedContent(zqtc::string thePath, std::uint64_t theSize, zqtc::string theSha1Value) noexcept
      : itsPath(static_cast<zqtc::string&&>(thePath)),
        itsSize(theSize),
        itsSha1Value(static_cast<zqtc::string&&>(theSha1Value)) {}
  // Removes the file when it is still there (it never took its place).
  ~StagedContent();
  StagedContent(const StagedContent&) = delete;
  StagedContent& operator=(const StagedContent&) = delete;

  const zqtc::string& path() const noexcept { return itsPath; }
  std::uint64_t size() const noexcept { return itsSize; }
  const zqtc::string& sha1Value() const noexcept { return itsSha1Value; }

 private:
  zqtc::string itsPath;
  std::uint64_t itsSize;
  zqtc::string itsSha1Value;
};

// One staged content being written: append hashes and writes each piece,
// finish syncs the file and gives the content. Gone unfinished (a failure
// of the reply, of the disk or of the caller), its file is removed.
class StagedContentWriter {
 public:
  explicit StagedContentWriter(const zqtc::string& thePath) : itsFile(thePath) {}
  StagedContentWriter(const StagedContentWriter&) = delete;
  StagedContentWriter& operator=(const StagedContentWriter&) = delete;

  void append(const char* theBytes, std::size_t theCount);
  RCP<StagedContent> finish();

 private:
  sys::NewFile itsFile;
  hash itsHash;
  std::uint64_t itsSize = 0;
};

// The staging directory of one workspace, and the size from which a
// content is staged rather than held in memory.
class ContentStaging {
 public:
  // The contents of kStagedSize bytes and more are staged by default.
  static constexpr std::uint64_t kStagedSize = 1 << 20;

  explicit ContentStaging(const zqtc::string& theSettingsDirectory,
                          std::uint64_t theSmallest = kStagedSize);
  ContentStaging(const ContentStaging&) = delete;
  ContentStaging& operator=(const ContentStaging&) = delete;

  // Whether a content of theSize bytes is staged.
  bool stages(std::uint64_t theSize) const noexcept { return theSize >= itsSmallest; }
  // A writer of a new staged file; the directory is made (mode 0700) on
  // first use.
  RCP<StagedContentWriter> begin();

 private:
  zqtc::string itsDirectory;
  std::uint64_t itsSmallest;
  bool itsDirectoryMade = false;
  std::uint64_t itsNext = 0;  // of the file names of this run
};

// The staging directory of theSettingsDirectory.
zqtc::string stagingDirectoryName(const zqtc::string& theSettingsDirectory);
// Removes the staging directory of theSettingsDirectory with every file
// left in it; nothing when there is none.
void removeStagedContents(const zqtc::string& theSettingsDirectory);

// The bytes of a staged content, read back in order a piece at a time.
class StagedContentReader {
 public:
  // Opens theContent's file; fails as sys::readWholeFile does.
  explicit StagedContentReader(const StagedContent& theContent);
  StagedContentReader(const StagedContentReader&) = delete;
  StagedContentReader& operator=(const StagedContentReader&) = delete;

  // The next piece of at most 1 MiB, of theCount bytes (0 at the end);
  // valid until the next call. A file that is not the content's size fails.
  const char* next(std::size_t& theCount);

 private:
  const StagedContent& itsContent;
  platform::file_descriptor itsFile;
  zqtc::vector<char> itsPiece;
  std::uint64_t itsRead = 0;
};

}  // namespace RepositoryAccess
