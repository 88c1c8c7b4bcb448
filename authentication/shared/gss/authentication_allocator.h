// The allocator of the authentication objects: the named child
// "Authentication" of the process's default allocator, made on first use
// (safe against concurrent first calls) and kept for the process.
#pragma once

#include "zqt/base/allocator.h"

namespace Authentication {

zqtc::allocator& authenticationAllocator() noexcept;

}  // namespace Authentication
