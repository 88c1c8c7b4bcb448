// zqtc::ios_base, the part every stream of the template library shares:
// format flags, field width, precision, state bits, exception mask and
// locale; and the size, offset, position and open-mode types of the streams
// and their buffers.
//
// Rules this file keeps:
// * The values of the flags, state bits and open modes below are fixed; the
//   facets and buffers test them by value.
// * A stream is good when its state is 0. Bits are only added by stream
//   operations and removed only by basic_ios::clear (zqt/base/ios.h), which
//   also raises ios_base::failure for bits in the exception mask; this class
//   only reads them.
// * The width applies to the next formatted insertion only: every text or
//   number insertion sets it back to 0.
// * A stream is used by one thread at a time.
#pragma once

#include <cstdint>

#include "zqt/base/locale.h"
#include "zqt/base/noncopyable.h"
#include "zqt/base/zqt_except.h"

namespace zqtc {

// Character counts of stream operations.
using streamsize = std::int64_t;
// Offsets in a stream.
using streamoff = std::int64_t;

// A position in a stream: an offset and a conversion state (which no buffer
// of the system uses). The invalid position has offset -1. Converts to its
// offset, so `pos == -1` tests for the invalid position.
class streampos {
 public:
  constexpr streampos(streamoff offset = 0) noexcept : offset_(offset), state_(0) {}
  constexpr streampos(streamoff offset, std::int32_t state) noexcept
      : offset_(offset), state_(state) {}
  constexpr operator streamoff() const noexcept { return offset_; }
  constexpr streamoff offset() const noexcept { return offset_; }
  constexpr std::int32_t state() const noexcept { return state_; }

 private:
  streamoff offset_;
  std::int32_t state_;
};

class ios_base : public non_copyable, public non_copyconstructible {
 public:
  // Format flags.
  using fmtflags = std::uint32_t;
  static constexpr fmtflags boolalpha = 0x1;
  static constexpr fmtflags dec = 0x2;
  static constexpr fmtflags fixed = 0x4;
  static constexpr fmtflags hex = 0x8;
  static constexpr fmtflags internal = 0x10;
  static constexpr fmtflags left = 0x20;
  static constexpr fmtflags oct = 0x40;
  static constexpr fmtflags right = 0x80;
  static constexpr fmtflags scientific = 0x100;
  static constexpr fmtflags showbase = 0x200;
  static constexpr fmtflags showpoint = 0x400;
  static constexpr fmtflags showpos = 0x800;
  static constexpr fmtflags skipws = 0x1000;
  static constexpr fmtflags unitbuf = 0x2000;  // synchronise the buffer after each output
  static constexpr fmtflags uppercase = 0x4000;
  static constexpr fmtflags adjustfield = left | right | internal;  // 0xb0
  static constexpr fmtflags basefield = dec | oct | hex;            // 0x4a
  static constexpr fmtflags floatfield = fixed | scientific;        // 0x104

  // State bits.
  using iostate = std::uint32_t;
  static constexpr iostate goodbit = 0;
  static constexpr iostate badbit = 0x1;  // the buffer failed or raised
  static constexpr iostate eofbit = 0x2;
  static constexpr iostate failbit = 0x4;  // an operation could not do its work

  // Open modes of the string and file buffers.
  using openmode = std::uint32_t;
  static constexpr openmode app = 0x1;
  static constexpr openmode ate = 0x2;
  static constexpr openmode binary = 0x4;
  static constexpr openmode in = 0x8;
  static constexpr openmode out = 0x10;
  static constexpr openmode trunc = 0x20;

  // Directions of a relative seek.
  enum seekdir : std::int32_t { beg = 0, cur = 1, end = 2 };

  // Raised for a state bit that the exception mask selects
  // (ERR_ZQT_STREAM_FAILURE).
  using failure = impl::ios_base_failure;

  virtual ~ios_base();

  fmtflags flags() const noexcept { return flags_; }
  // Sets all flags; returns the previous ones.
  fmtflags flags(fmtflags f) noexcept {
    const fmtflags old = flags_;
    flags_ = f;
    return old;
  }
  // Adds f; returns the previous flags.
  fmtflags setf(fmtflags f) noexcept { return flags(flags_ | f); }
  // Replaces the bits of `mask` by those of f; returns the previous flags.
  fmtflags setf(fmtflags f, fmtflags mask) noexcept { return flags((flags_ & ~mask) | (f & mask)); }
  void unsetf(fmtflags mask) noexcept { flags_ &= ~mask; }

  streamsize precision() const noexcept { return precision_; }
  streamsize precision(streamsize p) noexcept {
    const streamsize old = precision_;
    precision_ = p;
    return old;
  }
  streamsize width() const noexcept { return width_; }
  streamsize width(streamsize w) noexcept {
    const streamsize old = width_;
    width_ = w;
    return old;
  }

  // A copy of the stream's locale.
  locale getloc() const noexcept { return locale_; }

  iostate rdstate() const noexcept { return state_; }
  bool good() const noexcept { return state_ == goodbit; }
  bool eof() const noexcept { return (state_ & eofbit) != 0; }
  // True when failbit or badbit is set.
  bool fail() const noexcept { return (state_ & (failbit | badbit)) != 0; }
  bool bad() const noexcept { return (state_ & badbit) != 0; }
  iostate exceptions() const noexcept { return exceptions_; }

 protected:
  // Flags skipws | dec, precision 0, width 0, state good, no exception
  // bits, the global locale. (An allocation failure while the locale is
  // built for the first time raises zqtc::bad_alloc.)
  ios_base() = default;

  // Precision 6, width 0, flags skipws | dec, the global locale.
  void init() noexcept;

  // For basic_ios: the state and the mask, written without any test.
  iostate state_ = goodbit;
  iostate exceptions_ = goodbit;

 private:
  streamsize precision_ = 0;
  streamsize width_ = 0;
  fmtflags flags_ = skipws | dec;
  locale locale_;
};

}  // namespace zqtc
