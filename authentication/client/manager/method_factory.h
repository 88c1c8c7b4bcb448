// Authentication::Client::createMethod: the factory of the logon methods,
// by type number (method.h, MethodType).
//
// One row per method type in method_factory.cpp says how the method takes
// the logon name and which class is made; a new method is one row there.
//
//   | logon name    | at creation                        | without one   |
//   |---------------|------------------------------------|---------------|
//   | Required      | copied into the method             | no method     |
//   | Passed        | copied when given                  | a method      |
//   | NotPassed     | never (the driver sets it later)   | a method      |
//
// Type 6 (SPNEGO) is refused with a Warning trace; unknown numbers and types
// whose class is not built give no method, silently.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"

namespace Authentication::Client {

// The method of `type` built in memory of `a` (which must outlive it), or
// an empty pointer. A null `logonName` means none. Raises zqtc::bad_alloc.
zqtc::allocated_ptr<Method> createMethod(std::int32_t type, const void* logonName,
                                         std::size_t logonNameLength, zqtc::allocator& a);

// The factory's signature, for the driver that takes one (createMethod
// unless a test hands it another).
using MethodFactory = zqtc::allocated_ptr<Method> (*)(std::int32_t type, const void* logonName,
                                                      std::size_t logonNameLength,
                                                      zqtc::allocator& a);

}  // namespace Authentication::Client
