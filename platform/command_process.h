// Starting a program for the user (the web browser of the help pages, the
// merge tool) and waiting for it to end.
//
// The program is started with an argument vector, never through a shell:
// no word of it is read as shell syntax, so a URL or a file name that holds
// quotes, ';', '$' or '|' reaches the program as it is. The first argument
// names the program, found along PATH when it holds no '/'. The child gets
// the process's environment and standard handles; it inherits no other
// descriptor (platform/ opens every one close-on-exec). May be called from
// any thread.
//
// Rests on posix_spawnp and waitpid.
#pragma once

namespace platform {

// Runs the program `arguments[0]` with the NUL-terminated argument vector
// `arguments` and waits until it ends; `*exit_status` receives its exit
// code, or 128 + the signal that ended it. Returns 0, or the error that
// kept the program from starting (ENOENT: no such program along PATH).
int run_command(const char* const* arguments, int* exit_status) noexcept;

}  // namespace platform
