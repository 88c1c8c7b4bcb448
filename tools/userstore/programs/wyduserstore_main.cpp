// The wyduserstore program.
#include "tools/userstore/tool/program_entry.h"

int main(int argc, char** argv) { return wyduserstoreMain(argc, argv); }
