// The output row of an execution, kept in its reply or copied out of it.
#include "interfaces/orvex/impl/preparedstatement/output_row.h"

namespace ORVEX {

bool OutputRow::keep(ReplyPacket& reply) noexcept {
  const std::uint8_t* const row = located_;
  const std::uint64_t length = locatedLength_;
  clear();
  if (row == nullptr) {
    reply.release();
    return true;
  }
  if (reply.getAllocator() != nullptr && reply.getBufferLender() == nullptr) {
    reply.moveTo(reply_);
    data_ = row;
    size_ = length;
    return true;
  }
  bool copied = true;
  try {
    copy_.assign(row, row + length);
    data_ = copy_.data();
    size_ = length;
  } catch (...) {
    copied = false;
  }
  reply.release();
  return copied;
}

void OutputRow::clear() noexcept {
  located_ = nullptr;
  locatedLength_ = 0;
  reply_.release();
  copy_.clear();
  data_ = nullptr;
  size_ = 0;
}

}  // namespace ORVEX
