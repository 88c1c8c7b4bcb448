// The wydkeystore program.
#include "tools/keystore/tool/program_entry.h"

int main(int argc, char** argv) { return wydkeystoreMain(argc, argv); }
