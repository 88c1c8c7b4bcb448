// Test support: runs testing/codec_bridge.py (the test server's codec, an
// independent reading of the wire protocol) and compares its texts with
// those of testing/packet_description.h.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testing_support/command_output.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol::testing {

// What the bridge prints for `arguments`. When it cannot be run or does not
// end with exit code 0, what it printed followed by a line "bridge exit N"
// (N its exit code) or "bridge killed by signal N", so that a crashed bridge
// can never pass for one that printed nothing.
inline std::string runCodecBridge(const std::string& arguments) {
  const std::string source = CALDER_SOURCE_DIR;
  const std::string command =
      "PYTHONPATH='" + source + "/testserver' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 '" +
      source + "/interfaces/orvex/impl/protocol/testing/codec_bridge.py' " + arguments;
  int status = 0;
  std::string out = testing_support::commandOutput(command, &status);
  if (status == -1) return "bridge exit -1 (not started)";
  if (status == 0) return out;
  if (status > 0 && WIFEXITED(status)) {
    out += "\nbridge exit " + std::to_string(WEXITSTATUS(status)) + "\n";
  } else if (status > 0 && WIFSIGNALED(status)) {
    out += "\nbridge killed by signal " + std::to_string(WTERMSIG(status)) + "\n";
  } else {
    out += "\nbridge exit -1 (status " + std::to_string(status) + ")\n";
  }
  return out;
}

// What the bridge's `command` (describe-request, contents-request, ...)
// prints for the packet `bytes`.
inline std::string codecDescriptionOf(const testing_support::Bytes& bytes,
                                      const std::string& command) {
  char path[] = "/tmp/orvex_request_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "mkstemp failed";
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const std::string text = runCodecBridge(command + " '" + path + "'");
  std::remove(path);
  return text;
}

// The bridge's reading of each reply of `replies` ("read-replies"), in
// order, each ending with its line "end"; fewer readings than replies when
// the bridge failed (the last one then holds what it printed).
inline std::vector<std::string> codecReadingsOf(
    const std::vector<testing_support::Bytes>& replies) {
  char path[] = "/tmp/orvex_replies_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {"mkstemp failed"};
  close(fd);
  {
    std::ofstream out(path);
    for (const testing_support::Bytes& r : replies) {
      out << testing_support::upperHex(r.data(), r.size()) << "\n";
    }
  }
  const std::string text = runCodecBridge(std::string("read-replies '") + path + "'");
  std::remove(path);
  std::vector<std::string> readings;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\nend\n", from)) != std::string::npos; from = end + 5) {
    readings.push_back(text.substr(from, end + 5 - from));
  }
  if (from < text.size()) readings.push_back(text.substr(from));
  return readings;
}

// Empty when the texts are equal, else both from the first line where they
// differ.
inline std::string firstDifference(const std::string& codec, const std::string& views) {
  if (codec == views) return "";
  std::size_t at = 0;
  while (at < codec.size() && at < views.size() && codec[at] == views[at]) ++at;
  const std::size_t line = codec.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line == std::string::npos ? 0 : line + 1;
  return "codec: " + codec.substr(from, 300) + "\nviews: " + views.substr(from, 300);
}

}  // namespace Communication::Protocol::testing
