#include "basisclient/diagnose/trace_entry_exit.h"

#include <new>
#include <utility>

#include "basisclient/diagnose/pending_exception.h"
#include "basisclient/system/clock.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"

namespace Diagnose {

TraceEntryExit::TraceEntryExit(TraceTopic& topic, std::int32_t level, const char* method,
                               const char* file, std::int32_t line) noexcept {
  if (topic.isTraced(level)) enter(topic, level, method, file, line);
}

TraceEntryExit::~TraceEntryExit() {
  if (armed_) leave(nullptr, 0, true);
}

void TraceEntryExit::enter(TraceTopic& topic, std::int32_t level, const char* method,
                           const char* file, std::int32_t line) noexcept {
  armed_ = true;
  method_ = method;
  try {
    close();
    stream_ = ::new (static_cast<void*>(storage_)) TraceStream(topic, level, file, line);
    *stream_ << "Enter " << method_ << '\n';
    stream_->flush();
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
    // The trace reports nothing to its callers.
  }
}

void TraceEntryExit::leave(const char* file, std::int32_t line, bool reopen) noexcept {
  armed_ = false;
  if (stream_ == nullptr) return;
  try {
    const std::uint64_t elapsed = System::currentTimeMicros() - stream_->getTimeStamp();
    if (reopen) {
      TraceTopic& topic = stream_->getTopic();
      const std::int32_t level = stream_->getLevel();
      if (file == nullptr || line == 0) {
        file = stream_->getFile();
        line = stream_->getLine();
      }
      close();
      stream_ = ::new (static_cast<void*>(storage_)) TraceStream(topic, level, file, line);
    }
    if (zqtc::uncaught_exception()) {
      *stream_ << "ExcExit " << method_ << "(" << elapsed << "usec)" << '\n';
      stream_->flush();
      writePendingException(*stream_);
    } else {
      *stream_ << "Exit " << method_ << "(" << elapsed << "usec)";
    }
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
    // The trace reports nothing to its callers.
  }
  close();
}

void TraceEntryExit::close() noexcept {
  if (stream_ == nullptr) return;
  std::exchange(stream_, nullptr)->~TraceStream();
}

}  // namespace Diagnose
