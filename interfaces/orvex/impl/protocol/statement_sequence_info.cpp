#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"

#include <cstring>

#include "zqt/base/allocator.h"

namespace ORVEX {

StatementSequenceInfo::~StatementSequenceInfo() {
  zqtc::allocator::deallocate(*allocator_, buffer_);
}

bool StatementSequenceInfo::assign(const std::uint8_t* bytes, std::uint32_t n) noexcept {
  if (capacity_ < n) {
    zqtc::allocator::deallocate(*allocator_, buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
  }
  if (buffer_ == nullptr) {
    buffer_ = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(*allocator_, n));
    if (buffer_ == nullptr) {
      length_ = 0;
      return false;
    }
    capacity_ = n;
  }
  if (bytes != nullptr && n > 0) {
    std::memcpy(buffer_, bytes, n);
    ++setCount_;
  }
  length_ = n;
  return true;
}

}  // namespace ORVEX
