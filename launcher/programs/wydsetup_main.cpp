// wydsetup: starts the installer runtime's graphical setup.
#include "launcher/launch/launch.h"

int main(int argc, char** argv) {
  return Launcher::launch(argc, argv, "wydsetup", "FARROW::Install::App::Gui::Installation::main");
}
