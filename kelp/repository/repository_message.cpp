#include "kelp/repository/repository_message.h"

#include <cstring>

#include "kelp/repository/framed_message_reader.h"

namespace RepositoryAccess {

namespace {

using framing::headerSize;
using framing::magic;
using framing::magicSize;

void putUInt32(char* theAt, std::uint64_t theValue) noexcept {
  for (int i = 0; i < 4; ++i) theAt[i] = static_cast<char>((theValue >> (8 * i)) & 0xFF);
}

// Writes the length of theText and its bytes at thePosition.
void putPart(char* theBuffer, std::uint64_t& thePosition, const zqtc::string& theText) {
  putUInt32(theBuffer + thePosition, theText.size());
  thePosition += 4;
  if (!theText.empty()) std::memcpy(theBuffer + thePosition, theText.data(), theText.size());
  thePosition += theText.size();
}

void putEmptyPart(char* theBuffer, std::uint64_t& thePosition) {
  putUInt32(theBuffer + thePosition, 0);
  thePosition += 4;
}

}  // namespace

RCP<utils::CharBuf> RepositoryMessage::toBuffer() const {
  if (itsJson.isNull()) KELP_FAIL("!itsJson.isNull()", "Invalid Repository message");
  std::uint64_t aSize = headerSize + itsJson->size();
  for (const RCP<zqtc::string>& aText : itsCDataVec) aSize += 8 + aText->size();
  for (const RCP<zqtc::string>& aBinary : itsBDataVec) aSize += 8 + aBinary->size();
  const std::uint64_t aCount = 2 * (itsCDataVec.size() + itsBDataVec.size()) + 1;

  RCP<utils::CharBuf> aBuffer(new utils::CharBuf(aSize));
  char* aBytes = aBuffer->get();
  std::memcpy(aBytes, magic, magicSize);
  putUInt32(aBytes + 6, aCount);
  std::uint64_t aPosition = 10;
  putPart(aBytes, aPosition, *itsJson);
  for (const RCP<zqtc::string>& aText : itsCDataVec) {
    putPart(aBytes, aPosition, *aText);
    putEmptyPart(aBytes, aPosition);
  }
  for (const RCP<zqtc::string>& aBinary : itsBDataVec) {
    putEmptyPart(aBytes, aPosition);
    putPart(aBytes, aPosition, *aBinary);
  }
  if (aPosition != aSize)
    KELP_FAIL("aPosition == aSize",
              "Invalid buffer position: " << aPosition << ", buffer size: " << aSize);
  return aBuffer;
}

RepositoryMessage RepositoryMessage::fromBuffer(const char* theBytes, std::int64_t theSize) {
  if (theBytes == nullptr) KELP_FAIL("theBytes != nullptr", "Invalid pointer");
  FramedBytesInMemory aBytes(theBytes);
  return readFramedMessage(aBytes, theSize, nullptr);
}

RCP<zqtc::string> RepositoryMessage::getCDATA() const {
  if (itsCDataVec.empty()) KELP_FAIL("!itsCDataVec.empty()", "Empty CDATA");
  return itsCDataVec.front();
}

RCP<zqtc::string> RepositoryMessage::getBDATA() const {
  if (itsBDataVec.empty()) KELP_FAIL("!itsBDataVec.empty()", "Empty BDATA");
  return itsBDataVec.front();
}

}  // namespace RepositoryAccess
