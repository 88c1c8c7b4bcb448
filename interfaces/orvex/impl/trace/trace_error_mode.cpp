// Trace only on error: the trace writer keeps the most recent trace of the
// process in a ring and writes it out, with marker lines, only when a
// listed error code is traced, followed by the trace after the error, up to
// one ring's worth. Each code is dumped at most maxOccurrences times (-1:
// without limit). Everything here runs under the writer's mutex.
#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/error_codes/last_error_record.h"
#include "interfaces/orvex/impl/trace/bounded_text.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"

namespace ORVEX {

namespace {

std::uint64_t countLineEnds(const char* data, std::size_t length) noexcept {
  return static_cast<std::uint64_t>(std::count(data, data + length, '\n'));
}

// "UNLIMITED" for -1, else the number.
void appendMaximum(internal::BoundedText& text, std::int32_t maxOccurrences) noexcept {
  if (maxOccurrences == -1) {
    text << "UNLIMITED";
  } else {
    text.number(maxOccurrences);
  }
}

// n, "/", m, " (Error Code: ", c, ")".
void appendOccurrence(internal::BoundedText& text, std::int32_t count, std::int32_t maxOccurrences,
                      std::int32_t code) noexcept {
  text.number(count) << "/";
  appendMaximum(text, maxOccurrences);
  text << " (Error Code: ";
  text.number(code) << ")";
}

}  // namespace

void TraceWriter::setErrorTraceSettings(const TraceSettings& settings) noexcept {
  if (!errorMode_ && !settings.errorMode) return;
  lastErrorRecord().flag = 0;
  if (settings.errorMode) {
    errorMode_ = true;
    errorCodes_.clear();
    const std::int32_t count =
        std::clamp(settings.errorCodeCount, std::int32_t{0}, TraceSettings::MAX_ERROR_CODES);
    try {
      for (std::int32_t i = 0; i < count; ++i) errorCodes_.try_emplace(settings.errorCodes[i], 0);
    } catch (...) {
      // Out of memory: the codes entered so far are listed.
    }
    const std::uint64_t ringSize = settings.errorBufferSize / 2;
    if (ringSize != bufferSize_ || buffer_ == nullptr) {
      replaceBuffer(ringSize);
      skippedLines_ = 0;
      wrapped_ = false;
    }
    maxOccurrences_ = settings.maxOccurrences;
  } else {
    errorMode_ = false;
    errorCodes_.clear();
    dumping_ = false;
    wrapped_ = false;
    skippedLines_ = 0;
    replaceBuffer(NORMAL_BUFFER_SIZE);
  }
}

void TraceWriter::checkForError() noexcept {
  LastErrorRecord& record = lastErrorRecord();
  if (record.flag != 0) {
    const auto found = errorCodes_.find(record.code);
    if (found != errorCodes_.end() && (maxOccurrences_ == -1 || found->second < maxOccurrences_)) {
      ++found->second;
      dumpErrorTrace(DumpCause::Error);
    }
  }
  record.flag = 0;
}

void TraceWriter::storeInRing(const char* data, std::size_t length) noexcept {
  if (buffer_ == nullptr || bufferSize_ == 0) return;
  const std::size_t size = static_cast<std::size_t>(bufferSize_);
  // A ring smaller than the piece keeps the piece's end.
  if (length > size) {
    data += length - size;
    length = size;
  }
  std::size_t position = static_cast<std::size_t>(bufferPosition_);
  if (position + length >= size) {
    if (dumping_) {
      // The trace after the error fills one ring: the dump ends here and
      // this piece is dropped.
      dumpErrorTrace(DumpCause::RingFull);
      return;
    }
    const std::size_t tail = size - position;
    if (wrapped_) {
      skippedLines_ += countLineEnds(buffer_ + position, tail);
    } else {
      wrapped_ = true;
    }
    std::memcpy(buffer_ + position, data, tail);
    data += tail;
    length -= tail;
    position = 0;
  }
  if (length > 0) {
    if (wrapped_) skippedLines_ += countLineEnds(buffer_ + position, length);
    std::memcpy(buffer_ + position, data, length);
    position += length;
  }
  bufferPosition_ = position;
}

void TraceWriter::writeRingBuffer(bool skipPartialLine) noexcept {
  if (buffer_ == nullptr || bufferSize_ == 0) return;
  const std::size_t size = static_cast<std::size_t>(bufferSize_);
  const std::size_t position = static_cast<std::size_t>(bufferPosition_);
  // The content in order, oldest first: from the write position once the
  // ring has wrapped; before that from 0, where the ring starts with a
  // whole piece and there is no partial line to leave out.
  const std::size_t oldest = wrapped_ ? position : 0;
  const std::size_t length = wrapped_ ? size : position;
  std::size_t skip = 0;
  if (skipPartialLine && wrapped_) {
    if (const void* end = std::memchr(buffer_ + oldest, '\n', size - oldest)) {
      skip = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_) - oldest + 1;
    } else if (const void* wrappedEnd = std::memchr(buffer_, '\n', oldest)) {
      skip = size - oldest +
             static_cast<std::size_t>(static_cast<const char*>(wrappedEnd) - buffer_) + 1;
    }
    ++skippedLines_;
  }
  if (skip >= length) return;
  const std::size_t from = (oldest + skip) % size;
  const std::size_t count = length - skip;
  const std::size_t first = count < size - from ? count : size - from;
  writeToFile(buffer_ + from, first);
  if (count > first) writeToFile(buffer_, count - first);
}

void TraceWriter::dumpErrorTrace(DumpCause cause) noexcept {
  if (!errorMode_) return;
  // Only while settings are handed out, that is while tracing is on.
  const TraceLevelWord levelWord = closing_ ? levelWord_ : runtime_.getTraceFlags();
  if (levelWord == 0) return;

  char line[320];
  if (cause == DumpCause::Error) {
    const std::int32_t code = lastErrorRecord().code;
    const auto found = errorCodes_.find(code);
    const std::int32_t count = found == errorCodes_.end() ? 0 : found->second;
    if (!dumping_) {
      internal::BoundedText text(line, sizeof line);
      text << "\n<--- SKIPPED ";
      text.number(skippedLines_) << " LINES --->\n\n<--- START DUMPING DUE TO ERROR OCCURRENCE ";
      appendOccurrence(text, count, maxOccurrences_, code);
      text << " --->\n";
      writeToFile(text.data(), text.size());
      writeRingBuffer(true);
    } else {
      // The open dump ends for another error: its own code and count.
      const auto open = errorCodes_.find(dumpCode_);
      const std::int32_t openCount = open == errorCodes_.end() ? 0 : open->second;
      writeRingBuffer(false);
      internal::BoundedText text(line, sizeof line);
      text << "\n<--- END OF ERROR ";
      appendOccurrence(text, dumpCode_ == code ? count - 1 : openCount, maxOccurrences_, dumpCode_);
      text << " DUE TO ANOTHER ERROR OCCURRED --->\n\n<--- SKIPPED 0 LINE --->\n";
      writeToFile(text.data(), text.size());
    }
    internal::BoundedText text(line, sizeof line);
    text << "\n<--- ERROR OCCURRENCE HERE ";
    appendOccurrence(text, count, maxOccurrences_, code);
    text << " --->\n";
    writeToFile(text.data(), text.size());
    dumping_ = true;
    dumpCode_ = code;
  } else if (dumping_) {
    const auto open = errorCodes_.find(dumpCode_);
    const std::int32_t count = open == errorCodes_.end() ? 0 : open->second;
    writeRingBuffer(false);
    internal::BoundedText text(line, sizeof line);
    text << "\n<--- END OF ERROR ";
    appendOccurrence(text, count, maxOccurrences_, dumpCode_);
    text << " --->\n";
    if (maxOccurrences_ == count) {
      text << "\n<--- COUNT REACHED LIMIT (";
      text.number(count) << "), STOPPED TRACING ERROR CODE ";
      text.number(dumpCode_) << " --->";
    }
    writeToFile(text.data(), text.size());
    dumping_ = false;
  }
  bufferPosition_ = 0;
  skippedLines_ = 0;
  wrapped_ = false;
}

}  // namespace ORVEX
