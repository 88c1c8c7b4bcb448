// Test helper: the parameters of a token as byte strings, for the tables of
// the codec and logon tests (hex text of bytes is testing_support/hex_text.h).
#pragma once

#include <string>
#include <vector>

#include "authentication/shared/manager/codec_parameter.h"

namespace Authentication::testing {

// The bytes of every view, in order.
inline std::vector<std::string> contentsOf(const CodecParameterList& views) {
  std::vector<std::string> out;
  for (const CodecParameterReference& view : views) {
    const Crypto::Buffer& b = view;
    out.emplace_back(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return out;
}

}  // namespace Authentication::testing
