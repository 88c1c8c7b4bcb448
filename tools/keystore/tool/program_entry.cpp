#include "tools/keystore/tool/program_entry.h"

#include <cstring>
#include <exception>

#include "crypto/shared/common/wipe_memory.h"
#include "platform/process.h"
#include "tools/keystore/tool/keystore_tool.h"
#include "tools/keystore/tool/provider_hint.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
#include "zqt/base/sstream.h"
#include "zqt/base/vector.h"

namespace {

// The error of a crypto provider that the cryptographic library could not
// give.
constexpr std::int32_t CRYPTO_PROVIDER_NOT_INITIALIZED = 200602;

void printError(const zqtc::exception& e) {
  zqtc::ostream& err = zqtc::cerr();
  e.set_handled();
  if (!e.has_record()) {
    err << "Error: Unknown error (no message).\n";
  } else {
    zqtc::ostringstream text(zqtc::allocator::get_default());
    e.record()->write_message(text);
    err << "Error " << e.error_code() << ": " << text.str() << ".\n";
    zqtc::string hint;
    if (e.error_code() == CRYPTO_PROVIDER_NOT_INITIALIZED && kryforDirectoryProblem(hint))
      err << hint << "\n";
  }
  err.flush();
}

}  // namespace

int wydkeystoreMain(int argc, char** argv) {
  std::int32_t code = -1;
  zqtc::vector<zqtc::string> arguments;
  try {
    for (int i = 1; i < argc; ++i) {
      arguments.push_back(zqtc::string(argv[i]));
      Crypto::wipeMemory(argv[i], std::strlen(argv[i]));
    }
    KeyStoreTool tool(arguments);
    code = tool.run();
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    zqtc::cerr() << "Out of memory\n\n";
    zqtc::cerr().flush();
    code = -1;
  } catch (const zqtc::exception& e) {
    printError(e);
    code = -1;
  } catch (...) {
    zqtc::cerr() << "Error: Encountered unhandled exception.\n\n";
    zqtc::cerr().flush();
    code = -1;
  }
  for (zqtc::string& argument : arguments) {
    if (!argument.empty()) Crypto::wipeMemory(argument.begin(), argument.size());
  }
  zqtc::cout().flush();
  return platform::exit_code_of(code);
}
