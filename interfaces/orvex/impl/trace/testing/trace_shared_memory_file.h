// Test support: the trace configuration program's side of the trace shared
// memory (trace_shared_memory.h): plain reads and writes of the file's
// words and slots.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace ORVEX::testing {

inline std::uint32_t readWord(const std::string& path, std::uint32_t offset) {
  const int fd = open(path.c_str(), O_RDONLY);
  unsigned char bytes[4] = {};
  EXPECT_EQ(pread(fd, bytes, 4, offset), 4);
  close(fd);
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void writeBytes(const std::string& path, std::uint32_t offset, const void* data,
                       std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, data, size, offset), static_cast<ssize_t>(size));
  close(fd);
}

inline void writeWord(const std::string& path, std::uint32_t offset, std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  writeBytes(path, offset, bytes, 4);
}

constexpr std::uint32_t slotOffset(std::uint32_t n) { return 256 + 264 * n; }

// Writes a slot as the configuration program does: process id and flags.
inline void writeSlot(const std::string& path, std::uint32_t n, std::uint32_t processId,
                      const std::string& flags) {
  writeWord(path, slotOffset(n), processId);
  char field[256] = {};
  std::memcpy(field, flags.data(), std::min<std::size_t>(flags.size(), sizeof field));
  writeBytes(path, slotOffset(n) + 8, field, sizeof field);
}

}  // namespace ORVEX::testing
