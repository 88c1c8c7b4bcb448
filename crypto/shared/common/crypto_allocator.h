// The allocator of the crypto subsystem.
//
// One named child of the process's default allocator, "Crypto", requested
// on first use and held until the process ends. The process crypto
// configuration, the providers, the system function tables and the crypto
// buffers live on it. May be called from any thread.
#pragma once

#include "zqt/base/allocator.h"

namespace Crypto {

// The crypto allocator; owned by the crypto subsystem, never released.
zqtc::allocator& getAllocator() noexcept;

}  // namespace Crypto
