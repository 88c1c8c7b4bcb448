#include "interfaces/orvex/impl/trace/trace_thread_stream.h"

#include <atomic>
#include <new>

#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace internal {

TraceWriterStreamBuffer::TraceWriterStreamBuffer(TraceWriter& writer) noexcept : writer_(writer) {
  setp(area_, area_ + AREA_SIZE - 1);
}

TraceWriterStreamBuffer::~TraceWriterStreamBuffer() = default;

int TraceWriterStreamBuffer::sync() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  if (pending > 0) writer_.write(pbase(), pending);
  setp(area_, area_ + AREA_SIZE - 1);
  return 0;
}

TraceWriterStreamBuffer::int_type TraceWriterStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    sync();
    return traits_type::not_eof(c);
  }
  // The put area is full exactly when overflow is called with a character.
  *pptr() = traits_type::to_char_type(c);
  writer_.write(pbase(), static_cast<std::size_t>(pptr() - pbase()) + 1);
  setp(area_, area_ + AREA_SIZE - 1);
  return c;
}

}  // namespace internal

TraceThreadStream::TraceThreadStream(zqtc::allocator& allocator, TraceWriter& writer) noexcept
    : allocator_(allocator), buffer_(writer), stream_(&buffer_) {}

TraceThreadStream* TraceThreadStream::create(zqtc::allocator& allocator,
                                             TraceWriter& writer) noexcept {
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(TraceThreadStream));
  if (block == nullptr) return nullptr;
  return ::new (block) TraceThreadStream(allocator, writer);
}

void TraceThreadStream::destroy(TraceThreadStream* stream) noexcept {
  if (stream == nullptr) return;
  zqtc::allocator& allocator = stream->allocator_;
  stream->stream_.flush();
  stream->~TraceThreadStream();
  zqtc::allocator::deallocate(allocator, stream);
}

namespace {

std::atomic<std::uint64_t> g_nextMapSerial{1};

}  // namespace

TraceThreadStreamMap::TraceThreadStreamMap(zqtc::allocator& allocator) noexcept
    : streams_(allocator), serial_(g_nextMapSerial.fetch_add(1, std::memory_order_relaxed)) {}

TraceThreadStreamMap::~TraceThreadStreamMap() {
  for (auto& entry : streams_) TraceThreadStream::destroy(entry.second);
}

TraceThreadStream* TraceThreadStreamMap::find(std::uint32_t threadId) const noexcept {
  const auto found = streams_.find(threadId);
  return found == streams_.end() ? nullptr : found->second;
}

bool TraceThreadStreamMap::insert(std::uint32_t threadId, TraceThreadStream* stream) noexcept {
  try {
    return streams_.try_emplace(threadId, stream).second;
  } catch (...) {
    return false;
  }
}

}  // namespace ORVEX
