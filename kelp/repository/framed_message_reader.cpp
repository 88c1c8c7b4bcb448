// Reading a framed message piece by piece.
#include "kelp/repository/framed_message_reader.h"

#include <algorithm>
#include <cstring>

#include "kelp/base/utils.h"
#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

namespace {

// The small fields (the header, the lengths, short parts) are read through
// a window of this size, so that a message of many small parts costs few
// reads of its source; anything as long as the window or longer is read
// straight into its place.
constexpr std::int64_t kReadWindow = 64 * 1024;
// A part taken by a handler goes to it in pieces of this size at most.
constexpr std::int64_t kHandledPiece = 1 << 20;

// A string of theLength characters to be written in place, in a block of
// exactly that size.
RCP<zqtc::string> stringToFill(std::int64_t theLength) {
  const auto aLength = static_cast<std::size_t>(theLength);
  RCP<zqtc::string> aText(new zqtc::string(aLength, zqtc::allocator::get_default()));
  aText->resize_uninitialized(aLength, false);
  return aText;
}

std::int32_t int32At(const char* theAt) noexcept {
  std::uint32_t aValue = 0;
  for (int i = 3; i >= 0; --i) aValue = (aValue << 8) | static_cast<unsigned char>(theAt[i]);
  return static_cast<std::int32_t>(aValue);
}

// The position in a message and the window of bytes read ahead of it.
class FrameCursor {
 public:
  FrameCursor(FramedBytes& theBytes, std::int64_t theSize) : itsBytes(theBytes), itsSize(theSize) {}

  std::int64_t position() const noexcept { return itsPosition; }
  std::int64_t left() const noexcept { return itsSize - itsPosition; }

  // The theCount bytes at the position into theInto, moving past them;
  // the caller has checked that they lie in the message.
  void take(char* theInto, std::int64_t theCount) {
    while (theCount > 0) {
      if (itsPosition >= itsWindowStart && itsPosition < itsWindowEnd) {
        const std::int64_t aCount = std::min(theCount, itsWindowEnd - itsPosition);
        std::memcpy(theInto, itsWindow.data() + (itsPosition - itsWindowStart),
                    static_cast<std::size_t>(aCount));
        theInto += aCount;
        theCount -= aCount;
        itsPosition += aCount;
      } else if (theCount >= kReadWindow) {
        itsBytes.read(itsPosition, theInto, theCount);
        itsPosition += theCount;
        return;
      } else {
        fillWindow();
      }
    }
  }
  void skip(std::int64_t theCount) noexcept { itsPosition += theCount; }
  // The 32-bit little-endian number at the position; 4 bytes must be left.
  std::int32_t takeInt32() {
    char aField[4];
    take(aField, 4);
    return int32At(aField);
  }

 private:
  void fillWindow() {
    const std::int64_t aCount = std::min(kReadWindow, left());
    if (itsWindow.size() < static_cast<std::size_t>(aCount))
      itsWindow.resize(static_cast<std::size_t>(aCount));
    itsBytes.read(itsPosition, itsWindow.data(), aCount);
    itsWindowStart = itsPosition;
    itsWindowEnd = itsPosition + aCount;
  }

  FramedBytes& itsBytes;
  const std::int64_t itsSize;
  std::int64_t itsPosition = 0;
  zqtc::vector<char> itsWindow;  // the bytes [itsWindowStart, itsWindowEnd)
  std::int64_t itsWindowStart = 0;
  std::int64_t itsWindowEnd = 0;
};

// Hands the theLength bytes of a part at the cursor to theHandler.
void handOn(FrameCursor& theCursor, std::int64_t theLength, PartHandler& theHandler,
            zqtc::vector<char>& thePiece) {
  const std::int64_t aPieceSize = std::min(theLength, kHandledPiece);
  if (thePiece.size() < static_cast<std::size_t>(aPieceSize))
    thePiece.resize(static_cast<std::size_t>(aPieceSize));
  for (std::int64_t aLeft = theLength; aLeft > 0;) {
    const std::int64_t aCount = std::min(aLeft, aPieceSize);
    theCursor.take(thePiece.data(), aCount);
    theHandler.append(thePiece.data(), static_cast<std::size_t>(aCount));
    aLeft -= aCount;
  }
  theHandler.finish();
}

}  // namespace

void FramedBytesInMemory::read(std::int64_t thePosition, char* theInto, std::int64_t theCount) {
  std::memcpy(theInto, itsBytes + thePosition, static_cast<std::size_t>(theCount));
}

RepositoryMessage readFramedMessage(FramedBytes& theBytes, std::int64_t theSize,
                                    PartHandler* theHandler) {
  using namespace framing;
  RepositoryMessage aMessage;
  if (theSize <= headerSize) KELP_FAIL("theSize > 14", "Invalid size: " << theSize);
  FrameCursor aCursor(theBytes, theSize);
  char aHeader[headerSize];
  aCursor.take(aHeader, headerSize);
  if (std::memcmp(aHeader, magic, magicSize) != 0) KELP_FAIL("repoV2", "Invalid message");
  const std::int32_t aCount = int32At(aHeader + 6);
  if (aCount <= 0) KELP_FAIL("aCount > 0", "No attachment");
  const std::int32_t aJsonLength = int32At(aHeader + 10);
  if (aJsonLength < 0 || aJsonLength > theSize - headerSize)
    KELP_FAIL("aJsonLength fits",
              "Invalid JSON length: " << aJsonLength << ", message size: " << theSize);
  RCP<zqtc::string> aJson = stringToFill(aJsonLength);
  aCursor.take(aJson->begin(), aJsonLength);
  aMessage.getJson() = aJson;

  // The empty parts (half of every pair the repository sends) share one
  // string: a reply of many objects costs no string for them.
  RCP<zqtc::string> anEmpty;
  zqtc::vector<char> aPiece;  // of a part handed on
  for (std::int32_t i = 1; i < aCount; ++i) {
    // The length field and then the part must lie within the message.
    const std::int64_t aPosition = aCursor.position();
    const std::int64_t aLength = aCursor.left() >= 4 ? aCursor.takeInt32() : -1;
    if (aLength < 0 || aLength > aCursor.left())
      KELP_FAIL("aLength fits", "Invalid attachment length: attachment "
                                    << i << " of " << aCount - 1 << " at " << aPosition
                                    << ", message size: " << theSize);
    const PartHandler::Use aUse =
        theHandler != nullptr ? theHandler->use(i, aLength) : PartHandler::Use::keep;
    RCP<zqtc::string> aPart;
    if (aUse == PartHandler::Use::keep && aLength != 0) {
      aPart = stringToFill(aLength);
      aCursor.take(aPart->begin(), aLength);
    } else {
      if (aUse == PartHandler::Use::take) handOn(aCursor, aLength, *theHandler, aPiece);
      if (aUse == PartHandler::Use::skip) aCursor.skip(aLength);
      if (anEmpty.isNull()) anEmpty = RCP<zqtc::string>(new zqtc::string());
      aPart = anEmpty;
    }
    (i % 2 == 1 ? aMessage.getCDataVec() : aMessage.getBDataVec()).push_back(aPart);
  }
  return aMessage;
}

}  // namespace RepositoryAccess
