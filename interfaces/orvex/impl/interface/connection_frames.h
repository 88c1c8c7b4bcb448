// The calling frames of the ORVEX_Connection methods (orvex_connection.h):
// the handle check and the no-implementation path, then the connection
// frame, the field frame or the unlocked call. For the connection's method
// files only.
#pragma once

#include "interfaces/orvex/impl/interface/connection_storage.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/orvex_connection.h"

namespace ORVEX {

// Leaves the connection's API mutex however the call ends.
class ApiMutexHold {
 public:
  explicit ApiMutexHold(Connection& c) noexcept : c_(c) { c_.lock(); }
  ~ApiMutexHold() { c_.unlock(); }
  ApiMutexHold(const ApiMutexHold&) = delete;
  ApiMutexHold& operator=(const ApiMutexHold&) = delete;

 private:
  Connection& c_;
};

}  // namespace ORVEX

template <class Result, class Call>
Result ORVEX_Connection::inConnectionFrame(Result failure, Call call) const {
  return inFieldFrame(failure, [&](ORVEX::Connection& c) {
    c.clearError();
    return call(c);
  });
}

template <class Result, class Call>
Result ORVEX_Connection::inFieldFrame(Result failure, Call call) const {
  return inUnlockedFrame(failure, [&](ORVEX::Connection& c) {
    const ORVEX::ApiMutexHold hold(c);  // left also when the call raises
    return call(c);
  });
}

template <class Result, class Call>
Result ORVEX_Connection::inUnlockedFrame(Result failure, Call call) const {
  ORVEX::Connection* c = implementation();
  if (c == nullptr) {
    ORVEX::takeNoImplementationPath();
    return failure;
  }
  return call(*c);
}
