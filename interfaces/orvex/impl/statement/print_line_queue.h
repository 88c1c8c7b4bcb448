// ORVEX::PrintLineQueue: the text lines that code running on the server
// printed (the SQL PRINT OPTIONS parts of a statement's replies), first in,
// first out, until the application takes them with getPrintLine. A line
// holds the bytes as received.
//
// Taking the lines of a reply and handing them out are not built yet: the
// queue stays empty.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Communication::Protocol {
class PrintOptionsPart;
}

namespace ORVEX {

class PrintLineQueue {
 public:
  explicit PrintLineQueue(zqtc::allocator& allocator) noexcept : lines_(allocator) {}
  PrintLineQueue(const PrintLineQueue&) = delete;
  PrintLineQueue& operator=(const PrintLineQueue&) = delete;

  // Appends every STRING option of every line of `part`, in part order.
  void addLines(Communication::Protocol::PrintOptionsPart& part) noexcept;
  // The first line converted as an NVARCHAR value into the host variable;
  // removed unless the conversion cut it. ORVEX_NO_DATA_FOUND when empty.
  ORVEX_Retcode fetchLine(std::int32_t hostType, void* buffer, std::int64_t* lengthIndicator,
                          std::int64_t bufferSize, bool terminate) noexcept;
  // Frees every line.
  void clear() noexcept {
    lines_.clear();
    front_ = 0;
  }
  std::uint64_t size() const noexcept { return lines_.size() - front_; }

 private:
  zqtc::vector<zqtc::string> lines_;  // from front_ on
  std::uint64_t front_ = 0;
};

}  // namespace ORVEX
