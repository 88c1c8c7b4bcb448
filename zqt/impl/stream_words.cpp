// Big-endian 32-bit words on the template library's byte streams, for the
// exception type tags (zqt/base/exception_registry.h): the unformatted write
// of the four bytes, most significant first, and the unformatted read of
// four bytes (fewer than four set eofbit and failbit and give 0, which is no
// tag word).
#include "zqt/base/exception_registry.h"
#include "zqt/base/istream.h"
#include "zqt/base/ostream.h"

namespace zqtc::impl {

void write_be32(ostream& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  out.write(bytes, 4);
}

std::uint32_t read_be32(istream& in) {
  unsigned char bytes[4];
  in.read(reinterpret_cast<char*>(bytes), 4);
  if (in.gcount() != 4) return 0;
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

}  // namespace zqtc::impl
