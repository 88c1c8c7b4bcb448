#include "basisclient/diagnose/trace_output.h"

#include <mutex>

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/synchronization/safe_pointer.h"
#include "basisclient/synchronization/system_mutex.h"
#include "zqt/base/never_destroyed.h"

namespace Diagnose {

namespace {

// The installed handler and the lock of installing and removing; built on
// first use, never destroyed.
struct Installation {
  SafePointerHolder<TraceBaseOutputHandler> holder;
  Synchronization::SystemMutex installLock;
};

Installation& installation() noexcept {
  static zqtc::impl::never_destroyed<Installation> installed;
  return installed.get();
}

// Under the install lock: the installed handler, taken out once no writer
// uses it.
TraceOutputHandlerRef takeOut(Installation& installed) noexcept {
  if (installed.holder.isDestroyed()) {
    AssertError::triggerAssert("m_RefCount != INVALID_PATTERN", __FILE__, __LINE__);
  }
  return TraceOutputHandlerRef::adopt(installed.holder.reset());
}

}  // namespace

TraceOutputHandlerRef setTraceOutputHandler(TraceOutputHandlerRef handler) {
  if (!handler) AssertError::triggerAssert("handler", __FILE__, __LINE__);
  Installation& installed = installation();
  TraceOutputHandlerRef previous;
  {
    const std::lock_guard<Synchronization::SystemMutex> hold(installed.installLock);
    TraceBaseOutputHandler* fresh = handler.detach();
    previous = takeOut(installed);
    installed.holder.store(fresh);
  }
  if (SafePointer<TraceBaseOutputHandler> current = installed.holder.acquire()) {
    current->onInstall();
  }
  DIAGNOSE_TRACE(TRACE_BASIS, TraceTopic::Debug) << "Tracing initialized";
  return previous;
}

TraceOutputHandlerRef takeTraceOutputHandler() {
  Installation& installed = installation();
  const std::lock_guard<Synchronization::SystemMutex> hold(installed.installLock);
  return takeOut(installed);
}

namespace impl {

bool deliverTracePiece(TraceStream& stream, std::int32_t level, const char* text) {
  const SafePointer<TraceBaseOutputHandler> handler = installation().holder.acquire();
  if (!handler) return false;
  auto* writer = dynamic_cast<TraceOutputHandler*>(handler.get());
  return writer != nullptr && writer->write(stream, level, text);
}

}  // namespace impl

}  // namespace Diagnose
