// Test helper: the test server's parameter_fields module as the
// independent reference of the fields the translators write (its `encode`
// writes the field of a host value, its `decode` reads fields back; both
// follow the field layout of docs/wire-protocol.md, not the library). One
// python3 process runs every command of a test (`batch`); no server is
// started and no socket opened.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing_support/temporary_directory.h"

namespace ORVEX::Conversion::testing {

// What each command line of `commands` (an `encode` or `decode` command
// line each) printed, run by one `python3 -m calder_testserver.parameter_fields
// batch`: its output lines, then "exit N" with its status. When the batch
// itself fails, or stops early, the last entry is {"batch exit status N",
// everything it printed}, so that a broken reference never passes for one
// that printed nothing.
inline std::vector<std::vector<std::string>> runParameterFieldsBatch(
    const std::vector<std::string>& commands) {
  testing_support::TemporaryDirectory dir("parameter_fields");
  const std::string path = dir.file("commands");
  {
    std::ofstream out(path);
    for (const std::string& c : commands) out << c << "\n";
  }
  const std::string command = "PYTHONPATH='" + std::string(CALDER_SOURCE_DIR) +
                              "/testserver' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m "
                              "calder_testserver.parameter_fields batch < '" +
                              path + "' 2>&1";
  std::string printed;
  int status = -1;
  if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) printed.append(chunk, n);
    status = pclose(pipe);
  }
  std::vector<std::vector<std::string>> outputs(1);
  std::stringstream in(printed);
  for (std::string line; std::getline(in, line);) {
    outputs.back().push_back(line);
    if (line.rfind("exit ", 0) == 0) outputs.emplace_back();
  }
  outputs.pop_back();  // what follows the last "exit N": nothing, unless it failed
  if (status != 0 || outputs.size() != commands.size()) {
    outputs.push_back({"batch exit status " + std::to_string(status), printed});
  }
  return outputs;
}

}  // namespace ORVEX::Conversion::testing
