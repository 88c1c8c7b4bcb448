// wydclientreg: starts the installer runtime's client registration.
#include "launcher/launch/launch.h"

int main(int argc, char** argv) {
  return Launcher::launch(argc, argv, "wydclientreg",
                          "FARROW::Install::App::Console::WydClientReg::main");
}
