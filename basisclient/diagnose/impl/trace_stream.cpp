#include "basisclient/diagnose/trace_stream.h"

#include <cstring>

#include "basisclient/diagnose/trace_output.h"
#include "basisclient/system/clock.h"
#include "zqt/base/exception.h"

namespace Diagnose {

namespace impl {

TraceBuffer::TraceBuffer(char* area, std::size_t size, Callback* callback) noexcept
    : callback_(callback) {
  setp(area, area + size - 1);
}

TraceBuffer::~TraceBuffer() = default;

int TraceBuffer::sync() {
  char* start = pbase();
  if (pptr() == start) return 0;
  *pptr() = '\0';
  // Empty again before the callback runs, so that a callback that raises
  // does not see the same piece twice.
  setp(start, epptr());
  callback_->write(start);
  return 0;
}

TraceBuffer::int_type TraceBuffer::overflow(int_type c) {
  sync();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

}  // namespace impl

TraceStream::TraceStream(TraceTopic& topic, std::int32_t level, const char* file, std::int32_t line)
    : impl::TraceBuffer(text_, kTextSize, this),
      zqtc::ostream(topic.isTraced(level) ? static_cast<zqtc::basic_streambuf<char>*>(this)
                                          : nullptr),
      topic_(&topic),
      level_(level),
      active_(rdbuf() != nullptr),
      file_(file),
      line_(line) {
  if (!active_) return;
  timeStamp_ = System::currentTimeMicros();
  baseName_ = baseNameOf(file);
}

TraceStream::~TraceStream() {
  if (!active_) return;
  try {
    put('\n');
    flush();
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
    // The trace reports nothing to its callers.
  }
}

const char* TraceStream::baseNameOf(const char* file) noexcept {
  if (file == nullptr) return "";
  if (const char* slash = std::strrchr(file, '/'); slash != nullptr) return slash + 1;
  if (const char* backslash = std::strrchr(file, '\\'); backslash != nullptr) return backslash + 1;
  return file;
}

void TraceStream::write(const char* text) {
  if (!active_ || text[0] == '\0') return;
  if (impl::deliverTracePiece(*this, level_, text)) ++piecesWritten_;
}

}  // namespace Diagnose
