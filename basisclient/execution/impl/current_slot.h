// The thread-local slot that holds the calling thread's current execution
// context, for the parts of the execution layer that set it.
//
// The slot is null while the thread has no context, kDestroyedSlot while
// its current context is being destroyed, and the context otherwise. Only
// the calling thread reads or writes its own slot.
#pragma once

#include <cstdint>

namespace Execution {

class Context;

namespace impl {

inline Context* destroyedSlot() noexcept { return reinterpret_cast<Context*>(~std::uintptr_t{0}); }

Context* currentSlot() noexcept;
void setCurrentSlot(Context* context) noexcept;

// Clears the slot and ends the process with the crash "accessing a
// destroyed Execution::Context".
[[noreturn]] void failDestroyedContext() noexcept;

// Gives the calling thread, which has no context, a system context from
// the pool and returns it as the thread's current context.
Context& createSystemContext() noexcept;

}  // namespace impl

}  // namespace Execution
