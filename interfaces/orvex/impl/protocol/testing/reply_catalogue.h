// Test support: the test server's catalogue of replies (well-formed and
// malformed) as its codec prints it ("replies" of testing/codec_bridge.py):
// each reply's name, bytes and the codec's reading of it.
#pragma once

#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol::testing {

struct NamedReply {
  std::string name;
  testing_support::Bytes bytes;
  std::string reading;  // the codec's, through its line "end"
};

// Every reply of the catalogue, in the bridge's order; fewer (possibly
// none) when the bridge failed.
inline std::vector<NamedReply> replyCatalogue() {
  const std::string out = runCodecBridge("replies");
  std::vector<NamedReply> replies;
  std::size_t at = 0;
  while ((at = out.find("reply ", at)) != std::string::npos) {
    const std::size_t nameEnd = out.find('\n', at);
    const std::size_t hexEnd = out.find('\n', nameEnd + 1);
    const std::size_t end = out.find("\nend\n", hexEnd);
    if (nameEnd == std::string::npos || hexEnd == std::string::npos || end == std::string::npos) {
      break;
    }
    NamedReply r;
    r.name = out.substr(at + 6, nameEnd - at - 6);
    r.bytes = testing_support::unhex(out.substr(nameEnd + 5, hexEnd - nameEnd - 5).c_str());
    r.reading = out.substr(hexEnd + 1, end + 5 - hexEnd - 1);
    replies.push_back(r);
    at = end + 5;
  }
  return replies;
}

}  // namespace Communication::Protocol::testing
