// Trace printers of byte strings: compact upper-case hexadecimal, and the
// hex dump of the packet trace.
//
// They read exactly `length` bytes from `data` (nothing for a null pointer
// or a length of 0) and never raise except through the stream's own
// exception mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace ORVEX {

// Two upper-case hexadecimal digits per byte, no separators, no line end.
zqtc::ostream& printHex(zqtc::ostream& out, const void* data, std::uint64_t length);

// One line per 16 bytes: `indent` blanks, then an 80-character field: the
// offset of the line's first byte as "%7X", "|", three positions per byte
// (two upper-case digits and a blank; blank beyond the data), "|" at 55,
// the bytes 20-7F as themselves and the others as "." from 56, "|" at 72,
// blanks to 79; then a line end. The stream is flushed after each line.
zqtc::ostream& printHexDump(zqtc::ostream& out, const void* data, std::uint64_t length,
                            std::uint32_t indent);

// The dump of printHexDump over bytes handed in pieces: what the pieces
// write in turn is dumped as one run, the offsets counted from the first
// byte of the first piece. A line is written once its 16 bytes are there;
// finish writes the last, shorter one (the destructor does it otherwise).
class HexDumpWriter {
 public:
  HexDumpWriter(zqtc::ostream& out, std::uint32_t indent) noexcept : out_(out), indent_(indent) {}
  HexDumpWriter(const HexDumpWriter&) = delete;
  HexDumpWriter& operator=(const HexDumpWriter&) = delete;
  ~HexDumpWriter() { finish(); }

  void write(const void* data, std::uint64_t length);
  void finish();

 private:
  static constexpr std::size_t BYTES_PER_LINE = 16;

  zqtc::ostream& out_;
  std::uint32_t indent_;
  std::uint64_t offset_ = 0;                // of the first byte in line_
  std::uint8_t line_[BYTES_PER_LINE] = {};  // bytes of the line not written yet
  std::size_t filled_ = 0;
};

}  // namespace ORVEX
