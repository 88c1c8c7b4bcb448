// EncodedString, the connectivity library's own text type: a growable byte
// buffer tagged with one ORVEX_StringEncodingType::Encoding. Every text the
// library keeps (SQL, connect property names and values, host names, client
// information, the communication URI) is one.
//
// Rules this type keeps:
// * The byte length never exceeds MAX_BYTE_LENGTH (2^30 - 1).
// * Stored text never holds a zero character, a malformed character or a
//   partial character of its encoding: storing keeps the valid prefix and
//   reports nothing for the rest.
// * A buffer, when present, holds the text and one zero terminator of the
//   encoding's unit size; a string without buffer reads as the empty text.
// * Null and empty are different states: a null string holds no value
//   (after construction without text, after storing without data, as a
//   copy of a null string); an empty value has a buffer with only the
//   terminator.
// * The string owns its buffer, which comes from the allocator given at
//   construction (it must outlive the string); copies never share buffers.
//   A string built over storage of its own (InlineEncodedString) keeps its
//   text there while it fits and never frees that storage; a longer text
//   goes into a block of the allocator as for any string.
// * No locking: a string belongs to one thread at a time, and even length()
//   writes (its cache).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/string.h"

namespace ORVEX {

class EncodedString {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

  static constexpr std::int64_t MAX_BYTE_LENGTH = 1073741823;
  // The length argument for zero-terminated data (one zero unit of the
  // data's encoding).
  static constexpr std::int64_t NTS = -3;
  // byteLengthIn for a pair of encodings that is not sized.
  static constexpr std::int64_t LENGTH_UNKNOWN = -4;

  // A null string of encoding ASCII (or `encoding`): no buffer, capacity 0.
  explicit EncodedString(zqtc::allocator& allocator) noexcept;
  EncodedString(Encoding encoding, zqtc::allocator& allocator) noexcept;
  // The zero-terminated `text` of `encoding`, stored with set.
  EncodedString(const void* text, Encoding encoding, zqtc::allocator& allocator);
  // `length` bytes (NTS: zero-terminated) of `data`, stored with set.
  EncodedString(const void* data, std::int64_t length, Encoding encoding,
                zqtc::allocator& allocator);
  // A copy of `other` on `allocator`: its encoding, null state and text.
  EncodedString(const EncodedString& other, zqtc::allocator& allocator);
  // A null string of `encoding` whose text lives in `storage` (`size`
  // bytes, at least 4, outliving the string) while it fits there.
  EncodedString(Encoding encoding, zqtc::allocator& allocator, std::uint8_t* storage,
                std::size_t size) noexcept;
  // Takes over `other`'s buffer, allocator and state; `other` is left null
  // and without buffer. The text of a string over storage of its own is
  // copied into a block of the allocator instead (without memory for it
  // the new string is null).
  EncodedString(EncodedString&& other) noexcept;
  EncodedString(const EncodedString&) = delete;
  EncodedString& operator=(const EncodedString&) = delete;
  ~EncodedString();

  // ---- Storage ----

  // Replaces the content with the longest valid prefix of `length` bytes
  // (NTS or -1: up to the zero terminator) of `data` in `encoding`: it ends
  // before the first zero character, before the first malformed character
  // (UTF-8, CESU-8), before a character that would run past `length`, and
  // at whole units (UCS-2, UCS-4). A buffer of exactly prefix + unit bytes
  // is allocated when the capacity is smaller. Null data makes the string
  // null (and empty). Raises zqtc::invalid_argument for a prefix longer
  // than MAX_BYTE_LENGTH or another negative length, and
  // support::UC::invalid_character_encoding for an encoding without
  // descriptor; the string is then unchanged.
  void set(const void* data, std::int64_t length, Encoding encoding);

  // Makes the capacity at least `bytes`: the first of 32, 64, ..., 131072
  // that suffices, else exactly `bytes` (also when the rounded allocation
  // fails). Keeps the text and clears the null marker; raises the
  // allocator's failure.
  void reserve(std::int64_t bytes);

  // Appends `other`'s text converted to this string's encoding; a null
  // `other` changes nothing. False, with the old content kept, when the
  // conversion fails or the result would exceed MAX_BYTE_LENGTH.
  bool append(const EncodedString& other);
  // Appends `length` bytes (NTS: zero-terminated) of `data` in `encoding`,
  // taken as set takes them.
  bool appendConverted(const void* data, Encoding encoding, std::int64_t length);
  // Replaces the content with what set() keeps of `length` bytes (NTS or
  // -1: zero-terminated) of `data` in `encoding`, converted to this
  // string's encoding as it is read: the text is copied once, with no
  // string of the source's encoding between. Returns the bytes of `data`
  // the text came from (set()'s prefix), or -1 when it does not convert or
  // the result would exceed MAX_BYTE_LENGTH (the string is then the empty
  // text). Null data makes the string null. Raises as set does, and the
  // allocator's failure.
  std::int64_t setConverted(const void* data, std::int64_t length, Encoding encoding);

  // ---- Queries ----

  // Characters in the text (UCS-2: units, a surrogate counts alone; CESU-8:
  // a surrogate pair counts once); cached.
  std::int64_t length() const;
  // h = h * 31 + b over the bytes 01-7F of the text, modulo 2^32: texts of
  // characters below U+0080 hash alike in every encoding.
  std::int32_t hash() const;
  // -1, 0 or 1: ASCII against ASCII byte by byte, every other pairing of
  // ASCII, UCS-2, UTF-8 and CESU-8 character by character by value (a
  // CESU-8 surrogate pair is its code point); case-sensitive. Raises
  // support::UC::invalid_character_encoding for any other encoding.
  std::int32_t compare(const EncodedString& other) const;
  // Equal character counts and, in one encoding, equal bytes; across
  // encodings compare() == 0 (raising as compare does).
  bool equals(const EncodedString& other) const;
  // Whether the text begins with the characters of the 8-bit `prefix` (an
  // empty prefix always does). Raises as compare for UCS-4 and others.
  bool startsWith(const char* prefix) const;
  // Whether the text ends with the characters of the 8-bit `suffix`, with
  // the letters A-Z folded to a-z on both sides when `ignoreCase`. Raises
  // as compare for UCS-4 and others.
  bool endsWith(const char* suffix, bool ignoreCase) const;
  // endsWith(suffix, true) for a text of any encoding, UCS-4 included;
  // never raises (a string of an encoding without descriptor holds no
  // text). The connect-property trace uses it to find the values it masks,
  // so the key's encoding must not matter.
  bool endsWithIgnoreCase(const char* suffix) const;
  // The bytes the text needs in `target`, terminator not counted; the same
  // encoding gives the byte length. By source (rows) and target, "chars"
  // being length() and "unknown" LENGTH_UNKNOWN, which callers treat as a
  // size they do not know:
  //   source | ASCII | UCS-2        | UTF-8             | CESU-8         | UCS-4
  //   ASCII  |   -   | 2 per byte   | 1 per byte < 80, else 2 (both)     | unknown
  //   UCS-2  | chars | bytes        | per unit: < 80 1, < 800 2, else 3  | unknown
  //          |       |              | (both)                             |
  //   UTF-8  | chars | per char: 2, |        -          | as it stands   | unknown
  //          |       | 4 from 10000 |                   | up to 3 bytes, |
  //          |       | to 10FFFF    |                   | 6 for 4 bytes  |
  //   CESU-8 | chars | per char: 2  | as it stands; a   |       -        | unknown
  //          |       | < 10000,     | surrogate pair 4  |                |
  //          |       | else 4       |                   |                |
  //   UCS-4  | chars | unknown      | by value, 1 to 6  | < 10000 1 to 3,| same order:
  //          |       |              |                   | else 6         | bytes; other:
  //          |       |              |                   |                | unknown
  // An encoding without descriptor, as source or target, gives unknown. A
  // size may exceed what the conversion writes (a UCS-2 surrogate pair
  // counts 6 towards UTF-8 and 2 towards ASCII, a CESU-8 sequence of four
  // to six bytes 4 towards UCS-2), never fall below it: UTF-8 from U+10000
  // counts the surrogate pair UCS-2 gets, and overlong sequences count as
  // the bytes they are copied as.
  std::int64_t byteLengthIn(Encoding target) const;

  // ---- Output ----

  // Copies the text into `destination`, an application buffer of
  // `bufferLength` bytes, in
  // `target`, with one zero unit behind it when `terminate` is set.
  // `neededLength` (may be null) receives the byte length of the whole
  // text in `target`, terminator not counted. ORVEX_OK when all of it was
  // copied; ORVEX_DATA_TRUNC when the buffer was too small: what was
  // copied ends on a whole character and a zero unit (also without
  // `terminate`, when room allows) follows it; ORVEX_NOT_OK when the text
  // cannot be converted (neededLength not written).
  ORVEX_Retcode convertToBuffer(void* destination, Encoding target, std::int64_t bufferLength,
                                std::int64_t* neededLength, bool terminate) const;
  // Appends the text's bytes in `encoding` to `out`; nothing when the
  // conversion fails.
  void appendTo(zqtc::string& out, Encoding encoding) const;

  // ---- Fields ----

  // The text, zero-terminated; a static empty text when there is no buffer.
  const char* buffer() const noexcept;
  std::int64_t byteLength() const noexcept { return byteLength_; }
  Encoding encoding() const noexcept { return encoding_; }
  std::uint64_t capacity() const noexcept { return capacity_; }
  bool isNull() const noexcept { return isNull_; }
  bool isEmpty() const noexcept { return byteLength_ == 0; }
  zqtc::allocator& allocator() const noexcept { return *allocator_; }

 private:
  std::int32_t unitSize() const noexcept { return characterUnitSize(encoding_); }
  void writeTerminator(std::int64_t at) noexcept;
  // Gives the buffer back to the allocator unless it is the string's own
  // storage; the fields are left to the caller.
  void freeBuffer() noexcept;
  // The suffix test; `anyEncoding` admits UCS-4 instead of raising.
  bool suffixMatches(const char* suffix, bool ignoreCase, bool anyEncoding) const;

  zqtc::allocator* allocator_;  // not owned; fixed at construction
  std::uint8_t* buffer_;        // owned; null until text is stored
  std::int64_t byteLength_;     // terminator not counted
  std::uint64_t capacity_;      // bytes of buffer_, terminator room included
  Encoding encoding_;
  mutable std::int64_t cachedLength_;  // characters; 0 means not known
  bool isNull_;
  bool ownsBuffer_ = true;  // false while buffer_ is the storage given at construction
};

// An EncodedString with room for `N` bytes (text and terminator) in
// itself, so that a short text costs no allocation: a statement's cursor
// name, an SQL text on its way to the request.
template <std::size_t N>
struct InlineTextStorage {
  static_assert(N >= 4, "room for the terminator of every encoding");
  alignas(4) std::uint8_t storage[N];
};

template <std::size_t N>
class InlineEncodedString : private InlineTextStorage<N>, public EncodedString {
 public:
  InlineEncodedString(Encoding encoding, zqtc::allocator& allocator) noexcept
      : EncodedString(encoding, allocator, this->storage, N) {}
  InlineEncodedString(const InlineEncodedString&) = delete;
  InlineEncodedString& operator=(const InlineEncodedString&) = delete;
};

// Writes the printed name of an encoding: "ASCII", "UCS2 (BE)",
// "UCS2 (LE) (native)", "UTF8", "CESU8", "UCS4 (BE)", "UCS4 (LE) (native)",
// else "(unknown N)".
void printEncodingName(zqtc::ostream& out, std::int32_t encoding);

}  // namespace ORVEX
