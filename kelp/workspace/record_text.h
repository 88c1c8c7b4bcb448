// A string of a status-file record in 16 bytes: a read-only view of
// zero-terminated characters that the status file keeps as long as the
// record (its text, its arena), or an owned copy. What is built from a
// zqtc::string and every copy own their characters, as a copy of a
// zqtc::string view does, so that a record taken out of the status file
// outlives it; a move takes the other's characters over, view or not.
// One thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "zqt/base/string.h"

namespace RepositoryAccess {

class RecordText {
 public:
  // Empty.
  RecordText() noexcept = default;
  // An owned copy of theText.
  explicit RecordText(const zqtc::string& theText) : RecordText(theText.data(), theText.size()) {}
  RecordText(const RecordText& theOther) : RecordText(theOther.itsText, theOther.itsSize) {}
  RecordText(RecordText&& theOther) noexcept;
  RecordText& operator=(const RecordText& theOther);
  RecordText& operator=(RecordText&& theOther) noexcept;
  ~RecordText();

  // A view of the theSize characters at theText, a zero after them; the
  // caller keeps them as long as the view and every move of it. Both this
  // and a copy fail for more than 4 GiB - 1 characters.
  static RecordText view(const char* theText, std::size_t theSize);

  const char* data() const noexcept { return itsText; }
  const char* c_str() const noexcept { return itsText; }
  std::size_t size() const noexcept { return itsSize; }
  bool empty() const noexcept { return itsSize == 0; }
  std::string_view text() const noexcept { return {itsText, itsSize}; }
  // A zqtc::string view of the characters: valid as long as this.
  zqtc::string str() const noexcept { return zqtc::string::view(itsText, itsSize); }

  friend bool operator==(const RecordText& theText, const zqtc::string& theOther) noexcept {
    return theText.text() == std::string_view(theOther.data(), theOther.size());
  }
  friend bool operator==(const RecordText& theText, const char* theOther) noexcept {
    return theText.text() == std::string_view(theOther);
  }

 private:
  RecordText(const char* theText, std::size_t theSize);
  void release() noexcept;

  const char* itsText = "";
  std::uint32_t itsSize = 0;
  bool itsOwned = false;  // itsText is a block of the default allocator
};

static_assert(sizeof(RecordText) == 16);

}  // namespace RepositoryAccess
