// Switching the trace of the crypto, authentication and outside-library
// topics on and off together, as the client runtime does when its debug
// trace flags change.
#pragma once

namespace Crypto {

// Sets TRACE_CRYPTO, TRACE_AUTHENTICATION and TRACE_VCX to level 7 (all
// entries) when `on`, else to -2 (none). May be called from any thread.
void setTraceLevels(bool on) noexcept;

}  // namespace Crypto
