// Test support: what a call raises, as the code and the rendered message of
// its error (std::string, which the test framework prints readably).
#pragma once

#include <string>

#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace ORVEX::testing {

struct RaisedError {
  std::int32_t code = 0;  // 0: nothing was raised
  std::string message;
};

inline std::string messageText(const zqtc::exception& e) {
  if (e.record() == nullptr) return e.what();
  zqtc_adp::stringstream text;
  e.record()->write_message(text);
  return std::string(text.str().c_str());
}

template <class Call>
RaisedError raisedBy(Call&& call) {
  try {
    call();
  } catch (const zqtc::exception& e) {
    e.caught();
    return RaisedError{e.error_code(), messageText(e)};
  }
  return RaisedError{};
}

}  // namespace ORVEX::testing
