// Test helper: Python's base64 module as the independent reference of the
// Base64 tests. One run of python3 encodes every input given.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive::testing {

struct PythonBase64 {
  std::string standard;  // base64.b64encode
  std::string urlSafe;   // base64.urlsafe_b64encode without its "=" padding
};

// Python's encodings of each input, in order; fewer entries (possibly
// none) when python3 could not be run or failed, which the caller reports.
inline std::vector<PythonBase64> pythonBase64Of(const std::vector<Bytes>& inputs) {
  char path[] = "/tmp/base64_inputs_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(path);
    for (const Bytes& input : inputs) out << "x" << testing_support::lowerHex(input) << "\n";
  }
  const std::string command =
      std::string(
          "/usr/bin/python3 -c 'import base64,sys\n"
          "for line in open(sys.argv[1]):\n"
          "    b = bytes.fromhex(line.strip()[1:])\n"
          "    print(\"s\" + base64.b64encode(b).decode(), "
          "\"u\" + base64.urlsafe_b64encode(b).decode().rstrip(\"=\"))\n' ") +
      path;
  std::vector<PythonBase64> results;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      const std::string text(line);
      const std::size_t blank = text.find(' ');
      if (blank == std::string::npos || text.size() < blank + 2) break;
      std::string url = text.substr(blank + 2);
      while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
      results.push_back({text.substr(1, blank - 1), url});
    }
    if (pclose(pipe) != 0) results.clear();
  }
  std::remove(path);
  return results;
}

}  // namespace Crypto::Primitive::testing
