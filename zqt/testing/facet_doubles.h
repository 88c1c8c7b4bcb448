// Test doubles for the facet tests: a stream buffer that reads a fixed text
// and collects what is written (optionally refusing output after a limit),
// and a stream base with default settings.
#pragma once

#include <cstddef>
#include <string>

#include "zqt/base/ios_base.h"
#include "zqt/base/streambuf.h"

namespace zqtc::testing {

// Reads `input` through a get area that covers it exactly (reading past it
// would be caught by the address sanitizer); output goes one character at
// a time to overflow, which refuses everything after `output_limit`
// characters.
template <class CharT>
class text_buffer : public basic_streambuf<CharT> {
 public:
  using traits = char_traits<CharT>;
  using typename basic_streambuf<CharT>::int_type;

  explicit text_buffer(std::basic_string<CharT> input = {},
                       std::size_t output_limit = static_cast<std::size_t>(-1))
      : input_(std::move(input)), limit_(output_limit) {
    CharT* begin = input_.data();
    this->setg(begin, begin, begin + input_.size());
  }

  const std::basic_string<CharT>& output() const { return output_; }
  // The input not read yet.
  std::basic_string<CharT> rest() const {
    return std::basic_string<CharT>(this->gptr(), this->egptr());
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits::eq_int_type(c, traits::eof())) return 0;
    if (output_.size() >= limit_) return traits::eof();
    output_.push_back(traits::to_char_type(c));
    return c;
  }

 private:
  std::basic_string<CharT> input_;
  std::size_t limit_;
  std::basic_string<CharT> output_;
};

// A stream base with the settings of a new stream: flags skipws | dec,
// width 0, precision 6, the global locale.
class test_stream : public ios_base {
 public:
  test_stream() { init(); }
};

// `text` (ASCII) as a string of CharT.
template <class CharT>
std::basic_string<CharT> widen(const std::string& text) {
  std::basic_string<CharT> out;
  for (char c : text) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace zqtc::testing
