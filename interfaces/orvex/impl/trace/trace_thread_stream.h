// The per-thread trace streams of the client trace: each thread writes its
// trace lines into a stream of its own, without locks, and the stream hands
// what it holds to the trace writer at every flush and whenever its
// 256-byte area is full. The runtime keeps them in one map, keyed by thread
// id, for as long as it lives.
//
// Rules this file keeps:
// * A stream belongs to its thread: only that thread writes into it.
// * A piece handed to the writer is at most 256 bytes: a line reaches the
//   writer whole at its line end (trace code flushes after every line) or
//   in pieces of 256 bytes.
// * The map is not synchronised: the trace writer uses it under its mutex.
//   Destroying the map flushes every stream, then destroys it; the writer
//   must still be alive then.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/map.h"
#include "zqt/base/ostream.h"
#include "zqt/base/streambuf.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class TraceWriter;

namespace internal {

// The stream buffer under a thread's trace stream: a put area of 255 bytes
// and one byte more for the character that does not fit.
class TraceWriterStreamBuffer : public zqtc::basic_streambuf<char> {
 public:
  static constexpr std::size_t AREA_SIZE = 256;

  explicit TraceWriterStreamBuffer(TraceWriter& writer) noexcept;
  ~TraceWriterStreamBuffer() override;

 protected:
  // Hands the bytes written since the last hand-over to the writer.
  int sync() override;
  // With end of file: sync. With a character: stores it in the last byte
  // and hands all 256 bytes to the writer.
  int_type overflow(int_type c) override;

 private:
  TraceWriter& writer_;
  char area_[AREA_SIZE];
};

}  // namespace internal

// One thread's trace stream: the buffer and the stream on it, allocated
// from `allocator` (which destroy gives the memory back to).
class TraceThreadStream {
 public:
  // A new stream on `allocator` that writes to `writer`; null when memory
  // runs out.
  static TraceThreadStream* create(zqtc::allocator& allocator, TraceWriter& writer) noexcept;
  // Flushes `stream` and gives its memory back.
  static void destroy(TraceThreadStream* stream) noexcept;

  zqtc::ostream& stream() noexcept { return stream_; }

  TraceThreadStream(zqtc::allocator& allocator, TraceWriter& writer) noexcept;
  TraceThreadStream(const TraceThreadStream&) = delete;
  TraceThreadStream& operator=(const TraceThreadStream&) = delete;

 private:
  zqtc::allocator& allocator_;
  internal::TraceWriterStreamBuffer buffer_;
  zqtc::ostream stream_;
};

// The runtime's map from thread id to trace stream; owns the streams.
class TraceThreadStreamMap {
 public:
  explicit TraceThreadStreamMap(zqtc::allocator& allocator) noexcept;
  // Flushes and destroys every stream.
  ~TraceThreadStreamMap();
  TraceThreadStreamMap(const TraceThreadStreamMap&) = delete;
  TraceThreadStreamMap& operator=(const TraceThreadStreamMap&) = delete;

  // The stream of `threadId`, or null.
  TraceThreadStream* find(std::uint32_t threadId) const noexcept;
  // Enters `stream` for `threadId`, which has none yet; the map owns it
  // then. False (the caller keeps the stream) when memory runs out.
  bool insert(std::uint32_t threadId, TraceThreadStream* stream) noexcept;
  std::size_t size() const noexcept { return streams_.size(); }

  // A number no other map of the process carries, so that a thread can
  // remember its stream of this map.
  std::uint64_t serial() const noexcept { return serial_; }

 private:
  zqtc::map<std::uint32_t, TraceThreadStream*> streams_;
  std::uint64_t serial_;
};

}  // namespace ORVEX
