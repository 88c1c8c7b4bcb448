// The lines of the tab-separated case tables of the kelp tests (testdata/
// folders): a line is fields separated by tabs; inside a field
// %HH stands for the byte of hexadecimal value HH and %% for '%', every
// other byte for itself (so that patterns keep their backslashes as they
// are written). Lines that are empty or begin with '#' are comments. The
// Python checks of the same tables read them by the same rules
// (kelp/tests/case_table.py).
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelp_testing {

inline std::string unescapeField(const std::string& theField) {
  std::string aBytes;
  for (std::size_t i = 0; i < theField.size(); ++i) {
    if (theField[i] != '%') {
      aBytes.push_back(theField[i]);
    } else if (i + 1 < theField.size() && theField[i + 1] == '%') {
      aBytes.push_back('%');
      ++i;
    } else if (i + 2 < theField.size()) {
      aBytes.push_back(static_cast<char>(std::stoi(theField.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      throw std::runtime_error("short %HH in " + theField);
    }
  }
  return aBytes;
}

struct TableLine {
  int itsNumber;
  std::vector<std::string> itsFields;  // unescaped
};

// The case lines of the table at thePath.
inline std::vector<TableLine> readTable(const std::string& thePath) {
  std::ifstream aFile(thePath);
  if (!aFile) throw std::runtime_error("cannot open " + thePath);
  std::vector<TableLine> aLines;
  std::string aLine;
  for (int aNumber = 1; std::getline(aFile, aLine); ++aNumber) {
    if (aLine.empty() || aLine[0] == '#') continue;
    TableLine anEntry{aNumber, {}};
    std::size_t aStart = 0;
    for (;;) {
      const std::size_t aTab = aLine.find('\t', aStart);
      anEntry.itsFields.push_back(unescapeField(aLine.substr(aStart, aTab - aStart)));
      if (aTab == std::string::npos) break;
      aStart = aTab + 1;
    }
    aLines.push_back(anEntry);
  }
  return aLines;
}

}  // namespace kelp_testing
