// A logical connection's session variable maps for tests: the connection's
// own map (index 0) and the maps of the sessions opened since (index 1 on),
// each printed as "name=text;" for a set variable and "name-;" for an
// unset one, in map order.
#pragma once

#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/session_variable_cache.h"

namespace ORVEX::testing {

inline std::string printedSessionVariables(const SessionVariableMap& map) {
  std::string text;
  for (const auto& [name, value] : map.entries()) {
    text.append(name.data(), name.size());
    if (value.isSet) {
      text += '=';
      text.append(value.text.data(), value.text.size());
    } else {
      text += '-';
    }
    text += ';';
  }
  return text;
}

class SessionVariableSessions {
 public:
  explicit SessionVariableSessions(zqtc::allocator& a) : maps(a) {
    held.push_back(maps.createMap());
  }

  // A new session starting from the connection's map; returns its index.
  std::size_t open() {
    held.push_back(maps.copyMap(*held[0]));
    return held.size() - 1;
  }
  // The session's owner lets its map go.
  void close(std::size_t index) { held[index].release(); }
  const SessionVariableMap* mapOf(std::size_t index) const { return held[index].get(); }
  std::string printed(std::size_t index) const {
    return held[index] ? printedSessionVariables(*held[index]) : "(closed)";
  }

  SessionVariableMaps maps;
  std::vector<SharedReference<SessionVariableMap>> held;
};

}  // namespace ORVEX::testing
