#include "tools/userstore/tool/program_entry.h"

#include <exception>

#include "tools/userstore/tool/secure_store_tool.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
#include "zqt/base/sstream.h"

namespace {

void printError(const zqtc::exception& e) {
  zqtc::ostream& err = zqtc::cerr();
  e.set_handled();
  if (!e.has_record()) {
    err << "Error: Unknown error (no message).\n";
  } else {
    // The message, cut to 511 characters.
    zqtc::ostringstream text(zqtc::allocator::get_default());
    e.record()->write_message(text);
    const zqtc::string message = text.str();
    err << "Error " << e.error_code() << ": ";
    err.write(message.data(),
              static_cast<std::streamsize>(message.size() < 511 ? message.size() : 511));
    err << ".\n";
  }
  err.flush();
}

}  // namespace

int exitCodeOf(std::int32_t code) noexcept {
  if (code >= 0 && code <= 255) return code;
  if (code < 0 && code >= -255) return 256 + code;
  return 1;
}

int wyduserstoreMain(int argc, char** argv) {
  try {
    SecureStoreTool tool(argc, argv);
    return exitCodeOf(tool.run());
  } catch (const zqtc::exception& e) {
    printError(e);
  } catch (...) {
    zqtc::cerr() << "Error: Unhandled exception occurred.\n";
    zqtc::cerr().flush();
  }
  zqtc::cout().flush();
  return 1;
}
