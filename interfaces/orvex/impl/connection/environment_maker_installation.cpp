// Installs the session environment as the maker of every ORVEX_Environment
// when the program starts. The library names the symbol below as undefined
// on the link line of every program that links it (CMakeLists.txt), so the
// linker always takes this file out of the archive, even though no code
// refers to it.
#include "interfaces/orvex/impl/connection/environment.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_session_environment_maker_installed;
const int orvex_session_environment_maker_installed = 1;
}

namespace ORVEX::Session {

namespace {

ORVEX::Environment* makeEnvironment(Runtime& runtime) noexcept {
  return Environment::make(runtime);
}

const bool kEnvironmentMakerInstalled = [] {
  installEnvironmentMaker(EnvironmentMaker{&makeEnvironment, &Environment::destroy});
  return true;
}();

}  // namespace

}  // namespace ORVEX::Session
