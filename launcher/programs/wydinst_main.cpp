// wydinst: starts the installer runtime's installation.
#include "launcher/launch/launch.h"

int main(int argc, char** argv) {
  return Launcher::launch(argc, argv, "wydinst",
                          "FARROW::Install::App::Console::Installation::main");
}
