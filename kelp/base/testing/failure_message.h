// The message of the tool's errors as the program entry prints it, for
// tests that compare the texts of failures (as std::string, which the test
// framework prints readably).
#pragma once

#include <string>

#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

// The message of the error's first record.
inline std::string messageOf(const zqtc::exception& theError) {
  zqtc_adp::stringstream aText;
  theError.record()->write_message(aText);
  return std::string(aText.str().c_str());
}

// The message of the error that theCall raises, or "(no error)".
template <class TheCall>
std::string failureOf(TheCall&& theCall) {
  try {
    theCall();
  } catch (const zqtc::exception& anError) {
    return messageOf(anError);
  }
  return "(no error)";
}
