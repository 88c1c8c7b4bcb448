// Hexadecimal forms of byte strings for the trace.
#include "interfaces/orvex/impl/trace/byte_printers.h"

#include <cstring>
#include <utility>

#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr std::size_t DUMP_FIELD = 80;
constexpr std::size_t OFFSET_WIDTH = 7;

}  // namespace

zqtc::ostream& printHex(zqtc::ostream& out, const void* data, std::uint64_t length) {
  if (data == nullptr) return out;
  const auto* p = static_cast<const std::uint8_t*>(data);
  char chunk[128];
  std::size_t filled = 0;
  for (std::uint64_t i = 0; i < length; ++i) {
    chunk[filled++] = HEX_DIGITS[p[i] >> 4];
    chunk[filled++] = HEX_DIGITS[p[i] & 15];
    if (filled == sizeof chunk) {
      out.write(chunk, static_cast<zqtc::streamsize>(filled));
      filled = 0;
    }
  }
  return out.write(chunk, static_cast<zqtc::streamsize>(filled));
}

namespace {

// One dump line of the `n` (1 to 16) bytes at `p`, the first at `start`.
void printDumpLine(zqtc::ostream& out, const std::uint8_t* p, std::size_t n, std::uint64_t start,
                   std::uint32_t indent) {
  // Positions 0-6: the offset as "%7X" writes it (a longer offset pushes
  // the rest of the line to the right, as it would).
  char offset[24];
  std::size_t count = 0;
  for (std::uint64_t v = start; count == 0 || v != 0; v >>= 4) offset[count++] = HEX_DIGITS[v & 15];
  while (count < OFFSET_WIDTH) offset[count++] = ' ';
  for (std::size_t i = 0; i < count / 2; ++i) std::swap(offset[i], offset[count - 1 - i]);
  // Positions 7-79.
  char rest[DUMP_FIELD - OFFSET_WIDTH];
  std::memset(rest, ' ', sizeof rest);
  rest[7 - OFFSET_WIDTH] = '|';
  rest[55 - OFFSET_WIDTH] = '|';
  rest[72 - OFFSET_WIDTH] = '|';
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    rest[8 + 3 * i - OFFSET_WIDTH] = HEX_DIGITS[b >> 4];
    rest[9 + 3 * i - OFFSET_WIDTH] = HEX_DIGITS[b & 15];
    rest[56 + i - OFFSET_WIDTH] = b >= 0x20 && b <= 0x7F ? static_cast<char>(b) : '.';
  }
  for (std::uint32_t i = 0; i < indent; ++i) out.put(' ');
  out.write(offset, static_cast<zqtc::streamsize>(count));
  out.write(rest, sizeof rest);
  out.put('\n');
  out.flush();
}

}  // namespace

zqtc::ostream& printHexDump(zqtc::ostream& out, const void* data, std::uint64_t length,
                            std::uint32_t indent) {
  if (data == nullptr) return out;
  HexDumpWriter(out, indent).write(data, length);
  return out;
}

void HexDumpWriter::write(const void* data, std::uint64_t length) {
  if (data == nullptr) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::uint64_t i = 0; i < length; ++i) {
    // Whole lines straight from the piece when nothing is pending.
    if (filled_ == 0 && length - i >= BYTES_PER_LINE) {
      printDumpLine(out_, p + i, BYTES_PER_LINE, offset_, indent_);
      offset_ += BYTES_PER_LINE;
      i += BYTES_PER_LINE - 1;
      continue;
    }
    line_[filled_++] = p[i];
    if (filled_ == BYTES_PER_LINE) {
      printDumpLine(out_, line_, filled_, offset_, indent_);
      offset_ += filled_;
      filled_ = 0;
    }
  }
}

void HexDumpWriter::finish() {
  if (filled_ == 0) return;
  printDumpLine(out_, line_, filled_, offset_, indent_);
  offset_ += filled_;
  filled_ = 0;
}

}  // namespace ORVEX
