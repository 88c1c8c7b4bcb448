#include "interfaces/orvex/impl/trace/utf8_trace_writer.h"

#include <cstddef>

#include "zqt/base/ostream.h"

namespace support {
namespace {

// Collects UTF-8 bytes and hands them to the stream in pieces of at most
// 128 bytes, keeping every character in one piece.
class PieceWriter {
 public:
  explicit PieceWriter(zqtc::ostream& out) noexcept : out_(out) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter() { flush(); }

  void character(std::uint32_t value) {
    if (used_ + MAX_SEQUENCE > sizeof piece_) flush();
    used_ += static_cast<std::size_t>(UTF8::encode(value, piece_ + used_));
  }
  void flush() {
    if (used_ > 0)
      out_.write(reinterpret_cast<const char*>(piece_), static_cast<zqtc::streamsize>(used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t MAX_SEQUENCE = 6;
  zqtc::ostream& out_;
  std::uint8_t piece_[128];
  std::size_t used_ = 0;
};

// The value a UCS-4 unit is written as.
std::uint32_t ucs4Value(std::uint32_t unit) noexcept {
  return (unit & 0x80000000u) != 0 ? 0xFFFDu : unit;
}

template <class Iterator>
void write(zqtc::ostream& out, Iterator range, std::uint64_t maxCharacters) {
  bool cut = false;
  if (maxCharacters > 0) {
    Iterator probe = range;
    skipCharacters(probe, maxCharacters);
    if (!probe.atEnd()) {
      range = Iterator(range.position(), probe.position());
      cut = true;
    }
  }
  PieceWriter pieces(out);
  while (!range.atEnd()) {
    const std::uint8_t lead = *range.position();
    std::uint32_t value = range.current();
    if constexpr (std::is_same_v<Iterator, CESU8Iterator>) {
      if (value == 0 && lead != 0) break;  // malformed: the walk ends here
    } else if constexpr (std::is_same_v<Iterator, UCS4BEIterator> ||
                         std::is_same_v<Iterator, UCS4LEIterator>) {
      value = ucs4Value(value);
    }
    pieces.character(value);
    range.advance();
  }
  if (cut) {
    pieces.character('.');
    pieces.character('.');
    pieces.character('.');
  }
}

}  // namespace

void writeAsUTF8(zqtc::ostream& out, ASCIIIterator range, std::uint64_t maxCharacters) {
  write(out, range, maxCharacters);
}
void writeAsUTF8(zqtc::ostream& out, UCS2BEIterator range, std::uint64_t maxCharacters) {
  write(out, range, maxCharacters);
}
void writeAsUTF8(zqtc::ostream& out, UCS2LEIterator range, std::uint64_t maxCharacters) {
  write(out, range, maxCharacters);
}
void writeAsUTF8(zqtc::ostream& out, UCS4BEIterator range, std::uint64_t maxCharacters) {
  write(out, range, maxCharacters);
}
void writeAsUTF8(zqtc::ostream& out, UCS4LEIterator range, std::uint64_t maxCharacters) {
  write(out, range, maxCharacters);
}
void writeAsUTF8(zqtc::ostream& out, CESU8Iterator range, std::uint64_t maxCharacters) {
  write(out, range, maxCharacters);
}

}  // namespace support
