// The tool's commands: RepositoryAccess::Command and its 25 classes, one per
// command, each body in a file of its own named after it.
//
// A command has no data members; its runner in the action table
// (kelp/actions/action_table.cpp, runCommand of
// kelp/actions/sequence_steps.h) creates it on the stack for one call of
// execute and destroys it right after, also when execute raises. Every input
// comes from the parameter store, the open workspace, the repository
// connection and the run statistics; errors leave execute as the tool's
// exceptions. This header is the commands' interface alone: the bodies of
// the workspace and administration commands are kelp/commands/action_*.cpp
// (library kelp_commands; kelp_fake links its doubles of kelp/fake/
// instead), the help's is kelp/help/action_help.cpp.
#pragma once

namespace RepositoryAccess {

class Command {
 public:
  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  virtual ~Command() = default;
  virtual void execute() = 0;
};

#define KELP_DECLARE_COMMAND(name) \
  class name : public Command {    \
   public:                         \
    void execute() override;       \
  };

// Workspace commands.
KELP_DECLARE_COMMAND(actionActivate)
KELP_DECLARE_COMMAND(actionCheckOut)
KELP_DECLARE_COMMAND(actionCommit)
KELP_DECLARE_COMMAND(actionDiscard)
KELP_DECLARE_COMMAND(actionResolve)
KELP_DECLARE_COMMAND(actionRevert)
struct actionStatus : public Command {
  void execute() override;
};
KELP_DECLARE_COMMAND(actionTakeOver)
KELP_DECLARE_COMMAND(actionTrack)
KELP_DECLARE_COMMAND(actionUnTrack)
// Administration commands.
KELP_DECLARE_COMMAND(actionCreate)
KELP_DECLARE_COMMAND(actionDelete)
KELP_DECLARE_COMMAND(actionExport)
KELP_DECLARE_COMMAND(actionImport)
KELP_DECLARE_COMMAND(actionList)
KELP_DECLARE_COMMAND(actionMerge)
KELP_DECLARE_COMMAND(actionMove)
KELP_DECLARE_COMMAND(actionRelease)
KELP_DECLARE_COMMAND(actionSet)
KELP_DECLARE_COMMAND(actionShow)
KELP_DECLARE_COMMAND(actionUnDeploy)
KELP_DECLARE_COMMAND(actionUpdate)
KELP_DECLARE_COMMAND(actionValidate)
KELP_DECLARE_COMMAND(actionVersion)
// The help.
KELP_DECLARE_COMMAND(actionHelp)

#undef KELP_DECLARE_COMMAND

}  // namespace RepositoryAccess
