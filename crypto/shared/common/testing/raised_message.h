// Test helper: the rendered message of the exception of class E that a
// call raises ("(nothing raised)" when it raises nothing).
#pragma once

#include <string>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::testing {

template <class E, class Call>
std::string raisedMessage(Call call) {
  try {
    call();
  } catch (const E& e) {
    e.caught();
    return zqtc::testing::rendered(e);
  }
  return "(nothing raised)";
}

}  // namespace Crypto::testing
