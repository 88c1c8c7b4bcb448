// wyduninst: starts the installer runtime's uninstallation.
#include "launcher/launch/launch.h"

int main(int argc, char** argv) {
  return Launcher::launch(argc, argv, "wyduninst",
                          "FARROW::Install::App::Console::Uninstallation::main");
}
