// Big-endian 32-bit words on the template library's byte streams, for the
// exception type tags.
//
// The stream classes are not part of the library yet. Until they are, these
// two functions end the process with a clear text instead of touching a
// stream; their bodies are to be replaced, together with the stream classes,
// by the unformatted write of the four bytes (most significant first) and the
// unformatted read of four bytes (fewer than four set eofbit and failbit and
// give a value other than the second tag word).
#include "zqt/base/crash_handlers.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/import.h"

namespace zqtc::impl {

void write_be32(ostream&, std::uint32_t) {
  fatal_abort(strip_source_root(__FILE__), __LINE__,
              "Type tags need the stream classes, which are not linked");
}

std::uint32_t read_be32(istream&) {
  fatal_abort(strip_source_root(__FILE__), __LINE__,
              "Type tags need the stream classes, which are not linked");
}

}  // namespace zqtc::impl
