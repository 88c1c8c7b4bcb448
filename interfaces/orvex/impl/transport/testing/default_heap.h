// Test support: the allocator the transport tests build their objects with
// (the default allocator), under one name for every test file.
#pragma once

#include "zqt/base/allocator.h"

namespace ORVEX::testing {

inline zqtc::allocator& defaultHeap() { return zqtc::allocator::get_default(); }

}  // namespace ORVEX::testing
