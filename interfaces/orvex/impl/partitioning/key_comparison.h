// The orderings of canonical key texts in range partitioning, chosen by
// the key column's type letter, the integer successor of a key, and the
// range membership test.
//
// | letters                         | order                                   |
// |---------------------------------|-----------------------------------------|
// | B F I L M d (numbers)           | the shorter text first; equal lengths   |
// |                                 | bytewise (unsigned)                     |
// | every other (dates among them)  | bytewise over the common length, then   |
// |                                 | the shorter text first                  |
//
// The length-first order is the numeric order of the texts the writers
// produce (no sign, no leading zeros, equal fraction digits).
//
// Successors (keySuccessor): the text's value as the C library's strtol
// reads it in base 10 (blanks, a sign, digits), clamped to 32 bits, then
//
// | letter      | step (granularity) | successor                           |
// |-------------|--------------------|-------------------------------------|
// | I           |                    | value + 1                           |
// | @ D s       | 0 (YYYYMMDD)       | nextDateKey                         |
// | @ D s       | 1 (YYYY)           | value + 1                           |
// | @ D s       | 2 (YYYYMM)         | + 89 from month 12 on, else + 1     |
// | @ D s       | other              | value                               |
// | other       |                    | none (false)                        |
//
// Pure functions on the caller's texts; nothing is copied or allocated.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace ORVEX {

bool isNumericKeyLetter(std::uint8_t letter) noexcept;
bool isDateKeyLetter(std::uint8_t letter) noexcept;

bool keyLess(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept;
bool keyLessEqual(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept;
bool keyGreaterEqual(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept;
bool keyGreater(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept;

// The successor of `text` into `result`; false for letters without one.
bool keySuccessor(const zqtc::string& text, std::uint8_t letter, std::int32_t step,
                  std::int32_t& result) noexcept;

// The day after the date YYYYMMDD (the day 28 or later of a month tested
// against the month's length; a month outside 1-12 is left as it is).
void nextDateKey(std::int32_t& date) noexcept;

// `bound` orders after the successor of `key`: for letter B both read as
// decimals of `step` fraction digits (a text that does not read is 0) and
// compared as bound > key + 1 unit; for letters with a successor the
// bound's strtol value against the successor; else keyGreater.
bool keyExceedsSuccessor(const zqtc::string& bound, const zqtc::string& key, std::uint8_t letter,
                         std::int32_t step) noexcept;

// A single value contains only the same bytes; a range with the catch-all
// flag every key, else the keys from `lower` (inclusive) to `upper`
// (exclusive) in the letter's order.
bool keyRangeContains(bool twoBounds, bool rest, const zqtc::string& lower,
                      const zqtc::string& upper, const zqtc::string& key,
                      std::uint8_t letter) noexcept;

// strtol in base 10 with a 32-bit long: leading blanks (9-13, 32), a sign,
// digits up to the first non-digit, clamped to the signed 32-bit range.
std::int32_t keyTextValue(const zqtc::string& text) noexcept;

}  // namespace ORVEX
