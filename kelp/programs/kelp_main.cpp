// The kelp program.
#include "kelp/program_entry.h"

int main(int argc, char** argv) { return kelpMain(argc, argv); }
