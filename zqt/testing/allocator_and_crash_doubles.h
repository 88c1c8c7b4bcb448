// Test doubles for the template library's tests: an allocator that counts
// its blocks and can be told to fail, hooks that record exception events,
// the rendered message of an exception, and a way to match an exact abort
// line in a death test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zqt/base/crash_handlers.h"
#include "zqt/base/exception.h"
#include "zqt/base/malloc_allocator.h"

namespace zqtc::testing {

// A malloc allocator that counts live blocks and their bytes (the blocks'
// usable sizes) with the most they reached, and fails every allocation
// from the (fail_after + 1)-th on while failing is armed.
class counting_allocator : public zqtc_extern::ZqtMallocAllocator {
 public:
  explicit counting_allocator(const char* name = "ZqtMallocAllocator") noexcept
      : ZqtMallocAllocator(name, nullptr, 0) {}

  void* allocate(std::size_t size, const void* caller) noexcept override {
    if (fail_armed_ && allocations_ >= fail_after_) return nullptr;
    void* block = ZqtMallocAllocator::allocate(size, caller);
    if (block != nullptr) {
      ++allocations_;
      ++live_;
      live_bytes_ += block_size(block, size, caller);
      if (live_bytes_ > peak_bytes_) peak_bytes_ = live_bytes_;
    }
    return block;
  }
  void deallocate(void* block, const void* caller) noexcept override {
    if (block != nullptr) {
      --live_;
      live_bytes_ -= block_size(block, 0, caller);
    }
    ZqtMallocAllocator::deallocate(block, caller);
  }

  // Lets `n` more allocations succeed, then fails all further ones.
  void fail_after(std::size_t n) noexcept {
    fail_armed_ = true;
    fail_after_ = allocations_ + n;
  }
  void stop_failing() noexcept { fail_armed_ = false; }
  std::ptrdiff_t live_blocks() const noexcept { return live_; }
  std::size_t live_bytes() const noexcept { return live_bytes_; }
  // The most bytes live since the start or the last reset_peak.
  std::size_t peak_bytes() const noexcept { return peak_bytes_; }
  void reset_peak() noexcept { peak_bytes_ = live_bytes_; }

 private:
  bool fail_armed_ = false;
  std::size_t fail_after_ = 0;
  std::size_t allocations_ = 0;
  std::ptrdiff_t live_ = 0;
  std::size_t live_bytes_ = 0;
  std::size_t peak_bytes_ = 0;
};

// Default handlers that record what is reported to them. Installed for the
// lifetime of the object.
class recording_hooks : public zqtc_extern::ZqtCrashHandlers {
 public:
  recording_hooks()
      : previous_(zqtc_extern::replace_hooks({.unhandled = this,
                                              .stacktrace = this,
                                              .out_of_memory = this,
                                              .forgotten = this,
                                              .caught = this})) {}
  ~recording_hooks() override { zqtc_extern::replace_hooks(previous_); }
  recording_hooks(const recording_hooks&) = delete;
  recording_hooks& operator=(const recording_hooks&) = delete;

  void on_unhandled(const exception& e) override { unhandled.push_back(e.error_code()); }
  void on_throw(const exception& e) override { thrown.push_back(e.error_code()); }
  void on_out_of_memory(const exception& e) override { out_of_memory.push_back(e.error_code()); }
  void on_forgotten(const exception& e) override { forgotten.push_back(e.error_code()); }
  void on_caught(const exception& e) override { caught.push_back(e.error_code()); }

  std::vector<std::int32_t> unhandled, thrown, out_of_memory, forgotten, caught;

 private:
  zqtc_extern::hook_set previous_;
};

// The rendered message of an exception that has a record.
inline std::string rendered(const exception& e) {
  char text[1024];
  e.record()->write_message(text, sizeof text);
  return text;
}

// `text` as a regular expression that matches exactly that text.
inline std::string literal_regex(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// The regular expression of the abort line "ABORT[file:line]: text".
inline std::string abort_line(const std::string& file, int line, const std::string& text) {
  return "ABORT" + literal_regex("[" + file + ":" + std::to_string(line) + "]: " + text) + "\n";
}

}  // namespace zqtc::testing
