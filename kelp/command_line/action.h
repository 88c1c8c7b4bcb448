// One row of the tool's action table, and the table of the run.
//
// A row holds everything the command line knows of one action word: its
// runner (a command or a command sequence), the setup that the dispatcher
// makes before the runner (kelp/command_line/dispatcher.h), and the usages
// of its positional words, from which buildCommandSyntaxes
// (kelp/command_line/command_syntax.h) builds the command syntax table. The
// table itself lives above the command line, with the commands
// (kelp/actions/action_table.cpp); the program hands it to kelpMain, which
// installs it for the run before it parses. The command line never calls
// anything of the layers above it but through a row's runner.
//
// Usage notation. A usage is one line of slots separated by single blanks.
// A slot is its text, or "ADVANCED~NORMAL" for a slot whose text differs in
// advanced mode, optionally followed by its expansion map
// "{name=value,...}" (value "$" for the word the slot takes). A line that
// starts with "+ " is a usage of advanced mode only. Advanced mode is on
// when KELP_ADVANCED holds exactly "yes".
//
// Rows and usages are constant data of static storage; nothing here owns
// them. One thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "kelp/base/names.h"

// The setup that the dispatcher makes before a row's runner, combined with
// "|": first the workspace, then the connection.
namespace setup {
inline constexpr std::uint32_t none = 0;
// Opens the workspace without its lock (WorkSpaceAccess::openWorkSpace with
// false); outside a workspace nothing is opened.
inline constexpr std::uint32_t opensWorkSpace = 1u << 0;
// Opens the workspace with its lock (openWorkSpace with true).
inline constexpr std::uint32_t locksWorkSpace = 1u << 1;
// Connects to the repository (ConnectionAccess::connect).
inline constexpr std::uint32_t connects = 1u << 2;
}  // namespace setup

// Usage lines in the notation above, in the order the parser tries them.
using Usages = std::initializer_list<const char*>;

// One entry of the command syntax table.
struct ActionUsages {
  NameConstant itsWhat;     // the WHAT keyword; null for an entry of several or none
  const Usages* itsUsages;  // shared by the entries of several rows
};

struct Action {
  NameConstant itsName;  // the action word
  // The command or the command sequence; null for a word that the syntax
  // knows and the dispatcher does not (it runs the help then).
  void (*itsRunner)();
  std::uint32_t itsSetup;  // setup:: flags
  // The entries of the command syntax table, in the order the parser tries
  // them.
  std::initializer_list<ActionUsages> itsUsages;
};

// The rows in the order of the command syntax table.
using ActionTable = std::span<const Action>;

// Makes theActions the table of the run; it must live until the process
// ends. Before the first call the table is empty.
void installActions(ActionTable theActions);
ActionTable installedActions();
