// The kelp program: the command line run with the action table of the real
// commands.
#include "kelp/actions/action_table.h"
#include "kelp/command_line/program_entry.h"

int main(int argc, char** argv) { return kelpMain(argc, argv, actionTable()); }
