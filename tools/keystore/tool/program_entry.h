// The program entry of wydkeystore: copies the arguments and wipes the
// process's own copies (passwords given with -p or as command arguments do
// not stay readable there), runs the tool and ends with its exit code. An
// exception that leaves the run is printed on standard error ("Out of
// memory", "Error <code>: <message>.", "Error: Unknown error (no
// message).", "Error: Encountered unhandled exception.") and gives -1.
// Exit codes outside 0-255 are mapped by platform::exit_code_of: -1 to
// -255 become 256 plus the code, anything else 1.
#pragma once

int wydkeystoreMain(int argc, char** argv);
