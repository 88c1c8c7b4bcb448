// The program entry of wyduserstore: runs the tool and ends with its exit
// code; an exception that leaves the run is printed as the final error line
// on standard error ("Error <code>: <message>."; "Error: Unknown error (no
// message)." without an error record; "Error: Unhandled exception
// occurred." for anything else) and gives exit code 1.
//
// Exit codes outside 0-255, which a process cannot return on this platform,
// are mapped by platform::exit_code_of: a negative code -1 to -255 becomes
// 256 plus the code (the REMOVEREMNANT results -3 and -6 become 253 and
// 250), anything else 1, so that no failure ever reads as 0.
#pragma once

int wyduserstoreMain(int argc, char** argv);
