// The kelp program.
#include "kelp/command_line/program_entry.h"

int main(int argc, char** argv) { return kelpMain(argc, argv); }
