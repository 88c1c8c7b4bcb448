// ORVEX::PrintLineQueue: the text lines that code running on the server
// printed (the SQL PRINT OPTIONS parts of a statement's replies), first in,
// first out, until the application takes them with getPrintLine. A line
// holds the bytes as received, with no encoding tag; it is handed out as
// an NVARCHAR value through the output conversion (without a connection:
// no remapping by data format version). No lock of its own: the statement's
// callers hold the connection's API mutex.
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

class Error;

class PrintLineQueue {
 public:
  explicit PrintLineQueue(zqtc::allocator& allocator) noexcept : lines_(allocator) {}
  PrintLineQueue(const PrintLineQueue&) = delete;
  PrintLineQueue& operator=(const PrintLineQueue&) = delete;

  // Appends every STRING option of every line of `part`, in part order
  // (an empty STRING is an empty line); reading ends at the part's end or
  // at the first option that cannot be read whole, the lines before it
  // kept. False when a line could not be stored (the lines before it
  // kept).
  bool addLines(Communication::Protocol::PrintOptionsPart& part) noexcept;
  // The first line converted as an NVARCHAR value into the host variable:
  // ORVEX_NO_DATA_FOUND (nothing written) when empty; else the conversion's
  // result, the line removed on ORVEX_OK and ORVEX_SUCCESS_WITH_INFO only
  // (a line cut short stays for a larger buffer). A conversion that fails
  // (a host type it does not take) leaves its error on `error` and its
  // return code; the line stays. Raises what else the conversion raises
  // (zqtc::exception), the line kept.
  ORVEX_Retcode fetchLine(std::int32_t hostType, void* buffer, std::int64_t* lengthIndicator,
                          std::int64_t bufferSize, bool terminate, Error& error);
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
