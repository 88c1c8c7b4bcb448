// ORVEX::StatementSequenceInfo: the bytes the server last sent in option 1
// of a reply's STATEMENT CONTEXT part, which every later request of the
// connection sends back in its own STATEMENT CONTEXT part.
//
// The holder keeps the bytes on its allocator and counts each assignment of
// bytes (the set count), so that a request built earlier can tell that its
// copy is stale. It belongs to its connection, which serialises access.
#pragma once

#include <cstdint>

namespace zqtc {
class allocator;
}

namespace ORVEX {

class StatementSequenceInfo {
 public:
  // Empty: no bytes, set count 0. `allocator` outlives the holder.
  explicit StatementSequenceInfo(zqtc::allocator& allocator) noexcept : allocator_(&allocator) {}
  StatementSequenceInfo(const StatementSequenceInfo&) = delete;
  StatementSequenceInfo& operator=(const StatementSequenceInfo&) = delete;
  ~StatementSequenceInfo();

  // Takes n bytes: a buffer smaller than n is freed and one of n bytes
  // allocated; the bytes are copied and the set count raised when `bytes`
  // is given and n is above 0; the length becomes n. False (the holder then
  // empty: length 0, no buffer) when the buffer cannot be allocated.
  bool assign(const std::uint8_t* bytes, std::uint32_t n) noexcept;
  // No bytes to send any more (a session that is gone gave them), the set
  // count raised so that copies taken before are stale.
  void forget() noexcept {
    length_ = 0;
    ++setCount_;
  }

  // The bytes (null when there are none) and their number.
  const std::uint8_t* data() const noexcept { return buffer_; }
  std::uint32_t length() const noexcept { return length_; }
  std::uint32_t capacity() const noexcept { return capacity_; }
  // True when the holder has bytes to send.
  bool hasInfo() const noexcept { return buffer_ != nullptr && length_ > 0; }
  std::uint32_t getSetCount() const noexcept { return setCount_; }

 private:
  zqtc::allocator* allocator_;      // not owned
  std::uint8_t* buffer_ = nullptr;  // capacity_ bytes on allocator_
  std::uint32_t length_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t setCount_ = 0;
};

}  // namespace ORVEX
