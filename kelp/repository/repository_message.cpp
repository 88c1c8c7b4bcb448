#include "kelp/repository/repository_message.h"

#include <cstring>

namespace RepositoryAccess {

namespace {

constexpr char magic[] = "repoV2";
constexpr std::int64_t magicSize = 6;
constexpr std::int64_t headerSize = 14;

void putUInt32(char* theAt, std::uint64_t theValue) noexcept {
  for (int i = 0; i < 4; ++i) theAt[i] = static_cast<char>((theValue >> (8 * i)) & 0xFF);
}

std::int32_t getInt32(const char* theAt) noexcept {
  std::uint32_t aValue = 0;
  for (int i = 3; i >= 0; --i) aValue = (aValue << 8) | static_cast<unsigned char>(theAt[i]);
  return static_cast<std::int32_t>(aValue);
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
  RepositoryMessage aMessage;
  if (theBytes == nullptr) KELP_FAIL("theBytes != nullptr", "Invalid pointer");
  if (theSize <= headerSize) KELP_FAIL("theSize > 14", "Invalid size: " << theSize);
  if (std::memcmp(theBytes, magic, magicSize) != 0) KELP_FAIL("repoV2", "Invalid message");
  const std::int32_t aCount = getInt32(theBytes + 6);
  if (aCount <= 0) KELP_FAIL("aCount > 0", "No attachment");
  const std::int32_t aJsonLength = getInt32(theBytes + 10);
  if (aJsonLength < 0 || aJsonLength > theSize - headerSize)
    KELP_FAIL("aJsonLength fits",
              "Invalid JSON length: " << aJsonLength << ", message size: " << theSize);
  aMessage.itsJson = RCP<zqtc::string>(new zqtc::string(theBytes + headerSize, aJsonLength));

  std::int64_t aPosition = headerSize + aJsonLength;
  // The empty parts (half of every pair the repository sends) share one
  // string: a reply of many objects costs no string for them.
  RCP<zqtc::string> anEmpty;
  for (std::int32_t i = 1; i < aCount; ++i) {
    // The length field and then the part must lie within the message.
    const std::int64_t aLength = theSize - aPosition >= 4 ? getInt32(theBytes + aPosition) : -1;
    if (aLength < 0 || aLength > theSize - aPosition - 4)
      KELP_FAIL("aLength fits", "Invalid attachment length: attachment "
                                    << i << " of " << aCount - 1 << " at " << aPosition
                                    << ", message size: " << theSize);
    aPosition += 4;
    if (aLength == 0 && anEmpty.isNull()) anEmpty = RCP<zqtc::string>(new zqtc::string());
    const RCP<zqtc::string> aPart =
        aLength == 0 ? anEmpty : RCP<zqtc::string>(new zqtc::string(theBytes + aPosition, aLength));
    aPosition += aLength;
    (i % 2 == 1 ? aMessage.itsCDataVec : aMessage.itsBDataVec).push_back(aPart);
  }
  return aMessage;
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
