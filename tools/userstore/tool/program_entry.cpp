#include "tools/userstore/tool/program_entry.h"

#include <cstddef>
#include <exception>

#include "platform/process.h"
#include "tools/userstore/tool/secure_store_tool.h"
#include "tools/userstore/tool/userstore_errors.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
#include "zqt/base/sstream.h"

namespace {

constexpr std::size_t kLineLimit = 511;

void printError(const zqtc::exception& e) {
  zqtc::ostream& err = zqtc::cerr();
  e.set_handled();
  if (!e.has_record()) {
    err << "Error: Unknown error (no message).\n";
  } else {
    // At most 511 characters of the message a line: a longer message goes
    // on in further lines, each broken after a blank where there is one, so
    // that no part of it is lost.
    zqtc::ostringstream text(zqtc::allocator::get_default());
    e.record()->write_message(text);
    const zqtc::string message = text.str();
    err << "Error " << e.error_code() << ": ";
    std::size_t at = 0;
    while (message.size() - at > kLineLimit) {
      // The last blank that keeps the line within the limit ends it (and is
      // not printed); a line without one is cut at the limit.
      std::size_t end = at + kLineLimit;
      while (end > at && message[end] != ' ') --end;
      const bool atBlank = end > at;
      if (!atBlank) end = at + kLineLimit;
      err.write(message.data() + at, static_cast<std::streamsize>(end - at));
      err << "\n";
      at = atBlank ? end + 1 : end;
    }
    err.write(message.data() + at, static_cast<std::streamsize>(message.size() - at));
    err << ".\n";
    if (e.error_code() == kInvalidKeyCode) err << kProfileKeyRule << "\n";
    if (e.error_code() == kHostOptionCode) err << kHostOptionNote << "\n";
  }
  err.flush();
}

}  // namespace

int wyduserstoreMain(int argc, char** argv) {
  try {
    SecureStoreTool tool(argc, argv);
    return platform::exit_code_of(tool.run());
  } catch (const zqtc::exception& e) {
    printError(e);
  } catch (...) {
    zqtc::cerr() << "Error: Unhandled exception occurred.\n";
    zqtc::cerr().flush();
  }
  zqtc::cout().flush();
  return 1;
}
