// kelp_fake: the kelp program with test doubles for its commands, its
// repository connection and its workspace (kelp/fake/), for the tests of the
// command line and the command sequences.
#include "kelp/fake/fake_neighbours.h"
#include "kelp/command_line/program_entry.h"

int main(int argc, char** argv) {
  fake::installFakeNeighbours();
  return kelpMain(argc, argv);
}
