// Test doubles of the command line's neighbours for the kelp_fake program:
// a repository connection, a workspace and a performance trace that print a
// trace of the calls they receive on standard output.
//
// Their behaviour is set by environment variables of the test:
//   KELP_FAKE_WORKSPACE   "existing" or "created": commands and
//                         openWorkSpace find (or create) a workspace
//   KELP_FAKE_CONFIG      "key,host,user": the workspace configuration
//   KELP_FAKE_FILES       "a:b": the files the status finds on disk
//   KELP_FAKE_API_VERSION the repository API version (default 0)
//   KELP_FAKE_SHOW_LOGS   "1": the workspace's exit prints both run logs
#pragma once

namespace fake {

// Installs the three doubles as the run's neighbours.
void installFakeNeighbours();

// What a command does to the workspace: it opens it when there is one.
void commandOpensWorkSpace();

}  // namespace fake
