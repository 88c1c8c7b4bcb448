// kelp_fake: the kelp program with test doubles for its commands, its
// repository connection and its workspace (kelp/fake/), for the tests of the
// command line and the command sequences. The action table is kelp's own;
// the program links the doubles' command bodies in place of
// kelp/commands/.
#include "kelp/actions/action_table.h"
#include "kelp/command_line/program_entry.h"
#include "kelp/fake/fake_neighbours.h"

int main(int argc, char** argv) {
  fake::installFakeNeighbours();
  return kelpMain(argc, argv, actionTable());
}
