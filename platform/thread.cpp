#include "platform/thread.h"

#include <sched.h>

namespace platform {

void yield_processor() noexcept { sched_yield(); }

}  // namespace platform
