// Reading a framed message ("repoV2", repository_message.h) from bytes
// that are handed out at positions, a piece at a time, so that a long
// reply is never held whole: the JSON text and the parts that stay in the
// message are read straight into their strings, and a part that a handler
// takes goes to it piece by piece as it is read.
//
// The reader keeps fromBuffer's checks and texts: a size of 14 or less,
// a wrong magic, a count of 0 or less, and a JSON length or a part length
// that is negative or runs past the end are refused, and nothing beyond
// the message's size is ever asked for. A part is checked against the size
// before any of it is read or handed on, so that a handler is never given
// a part that the message does not hold. One thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/repository/repository_message.h"

namespace RepositoryAccess {

// The bytes of one framed message of a known size.
class FramedBytes {
 public:
  virtual ~FramedBytes() = default;
  // Copies the theCount bytes from thePosition (0-based) on into theInto.
  // The reader asks only for bytes inside the message's size; a source
  // that does not have them all fails (utils::assertionFailed) rather than
  // return fewer.
  virtual void read(std::int64_t thePosition, char* theInto, std::int64_t theCount) = 0;
};

// The bytes of a message held whole in memory (not owned), which must
// outlive the source.
class FramedBytesInMemory final : public FramedBytes {
 public:
  explicit FramedBytesInMemory(const char* theBytes) noexcept : itsBytes(theBytes) {}
  void read(std::int64_t thePosition, char* theInto, std::int64_t theCount) override;

 private:
  const char* itsBytes;
};

// What becomes of each attachment part of a message, asked before the
// part is read.
class PartHandler {
 public:
  enum class Use {
    keep,  // a string of the message, as fromBuffer makes it
    take,  // handed to append piece by piece, then finish
    skip,  // not read at all
  };
  virtual ~PartHandler() = default;
  // Part theIndex (1-based: odd ones are text parts, even ones binary
  // parts, pair (theIndex + 1) / 2) of theLength bytes, which lie wholly in
  // the message. A part taken or skipped stands in the message as an empty
  // string, so that the counts of its attachments stay those of the frame.
  virtual Use use(std::int32_t theIndex, std::int64_t theLength) = 0;
  // The next bytes of the part taken last.
  virtual void append(const char* theBytes, std::size_t theCount) = 0;
  // The part taken last is complete.
  virtual void finish() = 0;
};

// The message framed in the theSize bytes of theBytes; theHandler (may be
// null: every part is kept) decides for each part. Fails as fromBuffer
// does; a failure of the source or the handler passes through.
RepositoryMessage readFramedMessage(FramedBytes& theBytes, std::int64_t theSize,
                                    PartHandler* theHandler);

}  // namespace RepositoryAccess
