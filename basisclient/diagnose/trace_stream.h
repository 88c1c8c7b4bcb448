// Diagnose::TraceStream: one entry of the basis trace, written with the
// insertions of zqtc::ostream and handed to the process-wide trace output
// handler (basisclient/diagnose/trace_output.h).
//
// Rules this file keeps:
// * An entry is active when its level, taken as a signed 8-bit value, is at
//   most its topic's level and the topic still has its name
//   (TraceTopic::isTraced). An inactive entry is a bad stream: every
//   insertion does nothing.
// * The text collects in a 512-character array inside the object (no
//   allocation). When 511 characters are there, or the stream is flushed,
//   the text so far is NUL-terminated and handed on as one piece, so the
//   handler receives long entries in pieces of at most 511 characters.
//   Destroying an active entry writes a line feed and flushes.
// * The handler reads the entry's topic, level, file, base name, line and
//   time stamp from the stream while it takes a piece. Without a handler
//   the text is dropped.
// * A stream belongs to the thread that made it; entries of different
//   threads never share anything but the handler. The trace never reports
//   failures to its callers.
//
// Trace sites test the topic before they build the entry:
//   DIAGNOSE_TRACE(TRACE_BASIS, Diagnose::TraceTopic::Error) << "Thread '" << name << "'";
#pragma once

#include <cstddef>
#include <cstdint>

#include "basisclient/diagnose/trace_topic.h"
#include "zqt/base/ostream.h"

namespace Diagnose {

namespace impl {

// A put area over a caller's array whose pieces go to a callback; the last
// place of the array stays free for the NUL that ends each piece.
class TraceBuffer : public zqtc::basic_streambuf<char> {
 public:
  class Callback {
   public:
    // One NUL-terminated piece; may raise (the stream turns that into
    // badbit).
    virtual void write(const char* text) = 0;
    virtual ~Callback() = default;
  };

 protected:
  // The put area is [area, area + size - 1); `callback` takes the pieces.
  TraceBuffer(char* area, std::size_t size, Callback* callback) noexcept;
  ~TraceBuffer() override;

  // Hands the text collected (if any) to the callback and starts over.
  int sync() override;
  // sync, then stores c.
  int_type overflow(int_type c) override;

 private:
  Callback* callback_;
};

}  // namespace impl

class TraceStream : private impl::TraceBuffer,
                    private impl::TraceBuffer::Callback,
                    public zqtc::ostream {
 public:
  static constexpr std::size_t kTextSize = 512;

  // Opens an entry on `topic` at `level` for the source position
  // `file`:`line` (`file` may be null); an active entry takes its time
  // stamp (System::currentTimeMicros) now.
  TraceStream(TraceTopic& topic, std::int32_t level, const char* file, std::int32_t line);
  ~TraceStream() override;

  using zqtc::ostream::write;

  // The stream itself, as an lvalue for insertions into a temporary entry.
  zqtc::ostream& stream() noexcept { return *this; }

  TraceTopic& getTopic() const noexcept { return *topic_; }
  std::int32_t getLevel() const noexcept { return level_; }
  bool isActive() const noexcept { return active_; }
  // The source file as given (may be null).
  const char* getFile() const noexcept { return file_; }
  // The part of the file after its last '/', else after its last '\\',
  // else the whole file; empty for a null file.
  const char* getBaseName() const noexcept { return baseName_; }
  std::int32_t getLine() const noexcept { return line_; }
  // Microseconds since 1970-01-01 UTC when the entry was opened.
  std::uint64_t getTimeStamp() const noexcept { return timeStamp_; }
  // Pieces the handler has taken so far.
  std::uint32_t getPiecesWritten() const noexcept { return piecesWritten_; }

  // The base name of `file`, as getBaseName.
  static const char* baseNameOf(const char* file) noexcept;

 private:
  void write(const char* text) override;

  char text_[kTextSize];
  TraceTopic* topic_;
  std::int32_t level_;
  bool active_;
  const char* file_;
  const char* baseName_ = "";
  std::int32_t line_;
  std::uint32_t piecesWritten_ = 0;
  std::uint64_t timeStamp_ = 0;
};

}  // namespace Diagnose

// An entry on `topic` at `level` for this source position, built only when
// the topic traces that level; insert its text with <<.
// Use it as a statement of its own.
#define DIAGNOSE_TRACE(topic, level) \
  if (!(topic).isTraced(level)) {    \
  } else                             \
    ::Diagnose::TraceStream((topic), (level), __FILE__, __LINE__).stream()
