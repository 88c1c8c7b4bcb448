#include "interfaces/orvex/impl/physicalconnection/server_location.h"

namespace ORVEX {

std::string ServerLocation::address() const {
  const char* blanks = " \t\r\n";
  const std::size_t first = host.find_first_not_of(blanks);
  std::string text;
  if (first != std::string::npos) {
    text = host.substr(first, host.find_last_not_of(blanks) - first + 1);
  }
  if (text.find(':') != std::string::npos && text.front() != '[') {
    text.insert(0, 1, '[');
    text.push_back(']');
  }
  if (port != 0) {
    text.push_back(':');
    text.append(std::to_string(port));
  }
  return text;
}

}  // namespace ORVEX
