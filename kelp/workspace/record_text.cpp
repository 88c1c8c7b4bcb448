// The owned copies of RecordText.
#include "kelp/workspace/record_text.h"

#include <cstring>
#include <limits>
#include <utility>

#include "kelp/base/utils.h"
#include "zqt/base/allocator.h"

namespace RepositoryAccess {

namespace {

void checkSize(std::size_t theSize) {
  if (theSize > std::numeric_limits<std::uint32_t>::max()) {
    KELP_FAIL("theSize <= UINT32_MAX",
              "A status record's string of " << theSize << " characters is too long.");
  }
}

}  // namespace

RecordText::RecordText(const char* theText, std::size_t theSize) {
  checkSize(theSize);
  if (theSize == 0) return;
  auto* const aCopy =
      static_cast<char*>(zqtc::allocator::allocate(zqtc::allocator::get_default(), theSize + 1));
  std::memcpy(aCopy, theText, theSize);
  aCopy[theSize] = '\0';
  itsText = aCopy;
  itsSize = static_cast<std::uint32_t>(theSize);
  itsOwned = true;
}

RecordText::RecordText(RecordText&& theOther) noexcept
    : itsText(std::exchange(theOther.itsText, "")),
      itsSize(std::exchange(theOther.itsSize, 0)),
      itsOwned(std::exchange(theOther.itsOwned, false)) {}

RecordText& RecordText::operator=(const RecordText& theOther) {
  if (this != &theOther) *this = RecordText(theOther);
  return *this;
}

RecordText& RecordText::operator=(RecordText&& theOther) noexcept {
  if (this != &theOther) {
    release();
    itsText = std::exchange(theOther.itsText, "");
    itsSize = std::exchange(theOther.itsSize, 0);
    itsOwned = std::exchange(theOther.itsOwned, false);
  }
  return *this;
}

RecordText::~RecordText() { release(); }

RecordText RecordText::view(const char* theText, std::size_t theSize) {
  checkSize(theSize);
  RecordText aView;
  aView.itsText = theText;
  aView.itsSize = static_cast<std::uint32_t>(theSize);
  return aView;
}

void RecordText::release() noexcept {
  if (itsOwned) {
    zqtc::allocator::deallocate(zqtc::allocator::get_default(), const_cast<char*>(itsText));
  }
}

}  // namespace RepositoryAccess
