// The command help texts of workspaces, objects, active and inactive
// objects, object history and the version command.
#include "kelp/help/help_catalogue.h"

namespace help {

namespace {

const CommandText kWorkspaceCommands[] = {
    // Workspaces.
    {"create",
     "workSpace",
     "create Kelp workspace",
     "Creates a Kelp workspace and makes a first check of the connection.\n"
     "Use \"__empty__\" for the \"empty workspace\" to access the objects developed with the "
     "modeler of the Calder development environment.",
     R"help(<pre>--key=KEY</pre>
Secure store key of the server connection, created with the user store tool (see <a href="#wyduserstore">wyduserstore</a>).

<pre>--hostName|--host=HOST:SQLPORT</pre>
Host name and SQL port of the server, if no key is given:<br>
SQLPORT = 30000 + 15 + 100*INSTANCE, e.g. 34215 for instance 42<br>
If the system is reached through a remote-support connection, give the address of the local proxy as host.

<pre>--user=USER</pre>
User name, if no key is given.

<pre>--password|--passwd=PASSWORD</pre>
Password, if no key is given.

<pre>--readFromStdIn|--stdIn</pre>
Reads the password from standard input if it is not given.

<pre>--force|-f</pre>
Creates the workspace even if the corresponding Repository workspace already holds inactive objects.)help",
     R"help(<pre>kelp create ws myWS key</pre>
Creates the workspace "myWS" with the secure store key "key".

<pre>kelp create ws __empty__ key</pre>
Creates the "empty workspace" with the secure store key "key".

<pre>kelp create ws myWS --host=localhost:34215 --user=MYUSER --password=PASSWORD</pre>
Creates the workspace "myWS" for the server on the local machine at the SQL port 34215, with the user "MYUSER" and the password "PASSWORD".

<pre>kelp create ws myWS --host=localhost:34215 --user=MYUSER --stdin</pre>
The same, with the password read from standard input.

<pre>kelp create ws myWS key -f</pre>
Creates the workspace "myWS" even if the Repository workspace already holds inactive objects.)help",
     {"checkOut", "status", "track_allPackages", "track_package"}},

    {"status",
     "",
     "show the status of (files in) the Kelp workspace",
     "Shows the status of (files in) the Kelp workspace.",
     R"help(<pre>--fast</pre>
Uses timestamps and hashes for the status calculation: fast, not recommended for scripts, recommended for interactive use (see <a href="#statusCalculation">statusCalculation</a>).

<pre>--noCompare|--nc</pre>
Compares neither timestamps nor hashes: lists all files as changed.

<pre>--inactiveObjects|-i</pre>
Lists the inactive objects.

<pre>--noRecursive|--noRec</pre>
Not recursively.

<pre>--veryFast</pre>
Uses timestamps only for the status calculation: very fast, not recommended for scripts.)help",
     R"help(<pre>kelp status
= kelp status trackedPackages</pre>
Shows the status of all files in the directories of the tracked packages and of their sub packages.

<pre>kelp status --fast</pre>
The same, in fast mode.

<pre>kelp status p1/test.txt p2/p3/
= kelp status objects p1/test.txt p2/p3/</pre>
Shows the status of the file "test.txt" in the directory of the package "p1" and of all files of the package "p2.p3" and its sub packages.

<pre>kelp status object p1/test.txt</pre>
Shows the status of the file "test.txt" in the directory of the package "p1".

<pre>kelp status package p2/p3/</pre>
Shows the status of the package "p2.p3" and its sub packages.

<pre>kelp status package p2/p3/ --norec</pre>
Shows the status of the package "p2.p3" without its sub packages.)help",
     {"activate", "checkOut", "commit", "discard", "list_activeObjects", "list_trackedPackages",
      "list_inactiveObjects", "mergeTool", "push", "resolve", "revert", "takeOver",
      "track_allPackages", "track_package", "unTrack_allPackages", "unTrack_package", "version"}},

    {"track",
     "allPackages",
     "track all packages in the Repository",
     "Tracks all root packages of the Repository.\n"
     "Tracking a package means that the package and all of its sub packages are tracked.",
     "  None.",
     R"help(<pre>kelp track allpackages</pre>
Tracks all root packages.)help",
     {"create_workSpace", "list_trackedPackages", "list_rootPackages", "list_packages", "status",
      "track_package", "unTrack_allPackages", "unTrack_package"}},

    {"track",
     "package",
     "track a package",
     "Tracks a package.\n"
     "Tracking a package means that the package and all of its sub packages are tracked.",
     "  None.",
     R"help(<pre>kelp track p1 p2.p3
= kelp track package p1 p2.p3</pre>
Tracks the packages "p1" and "p2.p3" and all their sub packages.)help",
     {"create_workSpace", "list_trackedPackages", "list_rootPackages", "list_packages", "status",
      "track_allPackages", "unTrack_allPackages", "unTrack_package"}},

    {"unTrack",
     "allPackages",
     "untrack all tracked packages",
     "Untracks all tracked packages.",
     "  None.",
     R"help(<pre>kelp untrack allpackages</pre>
Untracks all tracked packages.)help",
     {"create_workSpace", "list_trackedPackages", "list_rootPackages", "list_packages", "status",
      "track_allPackages", "track_package", "unTrack_package"}},

    {"unTrack",
     "package",
     "untrack a package",
     "Untracks a package.",
     "  None.",
     R"help(<pre>kelp untrack p1 p2.p3
= kelp untrack package p1 p2.p3</pre>
Untracks the packages "p1" and "p2.p3" and all their sub packages.)help",
     {"create_workSpace", "list_trackedPackages", "list_rootPackages", "list_packages", "status",
      "track_allPackages", "track_package", "unTrack_allPackages"}},

    {"list",
     "trackedPackages",
     "list tracked packages",
     "Lists the tracked packages.",
     "  None.",
     R"help(<pre>kelp list trackedpackages</pre>
Lists the tracked packages.)help",
     {"status", "track_allPackages", "track_package", "unTrack_allPackages", "unTrack_package"}},

    // Objects.
    {"activate",
     "",
     "activate inactive objects in the Repository",
     "Activates objects in the Repository.\n"
     "Objects that cannot be activated because of activation conflicts are checked out, to "
     "prepare the conflict resolution.\n"
     "If change tracking is enabled and no change ID is given, the affected changes of the given "
     "objects are fetched first:\n"
     "if no change is affected, a new change is created for the inactive objects to be "
     "activated;\n"
     "if exactly one change is affected, the inactive objects are added to it;\n"
     "if more than one change is affected, the activation fails.",
     R"help(<pre>--activationMode=N</pre>
The activation mode. Default: N = 0 (see <a href="#activationMode">activationMode</a>).

<pre>--changeid|--ch=CHANGEID</pre>
The change ID.

<pre>--getAffectedChanges|--ga</pre>
Does not activate, but only prints the affected changes: the changes that hold one or more of the given objects.

<pre>--log|-l</pre>
Writes the check results into a log file in "._SYS_KELP_settings/logs".

<pre>--noRecursive|--noRec</pre>
Does not activate sub packages recursively.

<pre>--noCheckOut</pre>
Does not check objects out.

<pre>--verbose|-v</pre>
Writes the check results to standard output.)help",
     R"help(<pre>kelp activate
= kelp activate trackedPackages</pre>
Activates all inactive objects of all tracked packages and their sub packages.

<pre>kelp activate --activationMode=4 -l</pre>
The same with activation mode 4; the check results are written into a log file.

<pre>kelp activate --noCheckOut</pre>
The same, without checking objects out on activation conflicts.

<pre>kelp activate p1/test.txt p2/p3/
= kelp activate objects p1/test.txt p2/p3/</pre>
Activates the inactive object "test.txt" of the package "p1" and all inactive objects of the package "p2.p3" and its sub packages.

<pre>kelp activate p1/test.txt p2/p3/ --norec</pre>
The same, without the sub packages.

<pre>kelp activate ios
= kelp activate inactiveObjects</pre>
Activates all inactive objects of all packages.

<pre>kelp activate object p1/test.txt</pre>
Activates the inactive object "test.txt" of the package "p1".

<pre>kelp activate package p2/p3/</pre>
Activates all inactive objects of the package "p2.p3" and its sub packages.

<pre>kelp activate --ga
= kelp activate trackedPackages --getAffectedChanges</pre>
Shows the affected changes of all objects of the tracked packages.

<pre>kelp activate --ch=4711
= kelp activate trackedPackages --changeid=WYD//4711</pre>
Activates the inactive objects of the tracked packages into the change "WYD//4711".)help",
     {"checkOut", "commit", "create_change", "delete_change", "list_activeObjects", "list_change",
      "list_changes", "list_inactiveObjects", "merge_changes", "mergeTool", "move", "push",
      "release_change", "resolve", "revert", "set_changeTrackingStatus", "show_change",
      "show_changeTrackingStatus", "status"}},

    {"checkOut",
     "",
     "check out objects from the Repository",
     "Checks out objects from the Repository.\n"
     "By default it compares the active and the inactive version of each object and fetches the "
     "newer one.\n"
     "If the corresponding file was modified locally, a conflict is created.\n"
     "Package arguments are tracked automatically, unless \"--notrack\" or \"--norec\" is "
     "given.",
     R"help(<pre>--active</pre>
Always checks out the active version.

<pre>--base</pre>
Always checks out the base version (the active version checked out last).

<pre>--force|-f</pre>
Overwrites the local objects in any case, and resolves all conflicts to remote.

<pre>--inactive</pre>
Checks out the inactive version if there is one, else the active one (the behavior of checkout in old versions of Kelp).

<pre>--historical|--hist=TIMESTAMP</pre>
Checks out the version that is older than TIMESTAMP or as old, but newer than the version before it (see <a href="#timeStamps">timeStamps</a>).

<pre>--historicalObject|--histObj|--hO=OBJECT</pre>
Selects the object whose version gives the timestamp of a historical checkout. Required by "--historicalVersion", unless the parameters denote exactly one object.

<pre>--historicalVersion|--histVer|--hV=VERSION</pre>
Checks out the versions that are older than the timestamp of the version VERSION of the selected object, or as old. The object is selected with "--historicalObject|--histObj|--hO", which may be left out when the parameters denote exactly one object.

<pre>--lineEnd=LINEEND</pre>
The line-end mode for writing files: "LOCAL" the local line ends, "UNIX" forces LF, "WIN" forces CRLF.

<pre>--noBulkRead</pre>
Reads the objects one at a time instead of in bulk.

<pre>--noRecursive|--noRec</pre>
Not recursively.

<pre>--noTrack</pre>
Does not track the package arguments.

<pre>--overwrite</pre>
On a conflict, overwrites the local file and its meta data, and does not mark them as conflicted.

<pre>--skip</pre>
On a conflict, keeps the local file and its meta data, and does not mark them as conflicted.)help",
     R"help(<pre>kelp checkout
= kelp checkout trackedPackages</pre>
Checks out all objects of all tracked packages and their sub packages.

<pre>kelp checkout p1/test.txt p2/p3/
= kelp checkout objects p1/test.txt p2/p3/</pre>
Checks out the object "test.txt" of the package "p1" and all objects of the package "p2.p3" and its sub packages, and tracks "p2.p3" if it is not tracked yet.

<pre>kelp checkout object p1/test.txt</pre>
Checks out the object "test.txt" of the package "p1".

<pre>kelp checkout package p2/p3/</pre>
Checks out the package "p2.p3" with its sub packages, and tracks it.

<pre>kelp checkout package p2/p3/ --norec</pre>
Checks out the package "p2.p3" without its sub packages, and does not track it.

<pre>kelp checkout package p2/p3/ --notrack</pre>
Checks out the package "p2.p3" with its sub packages, but does not track it.

<pre>kelp checkout p1/test.txt --hv=42</pre>
Checks out the historical version 42 of the object "test.txt" of the package "p1" (one object, so "--hO" is not needed).

<pre>kelp checkout p1/ --hv=42 --ho=p1/test.txt</pre>
Checks out the versions of the objects of the package "p1" that are as old as the version 42 of the object "p1/test.txt", or older.

<pre>kelp checkout p1/test.txt --hist="2013-08-30 10:22:38.9430000"</pre>
Checks out the version of the object "test.txt" of the package "p1" that is as old as that time, or older.)help",
     {"activate", "commit", "create_workSpace", "discard", "list_activeObjects", "list_history",
      "list_inactiveObjects", "list_rootPackages", "list_packages", "mergeTool", "push", "resolve",
      "revert", "status", "takeOver", "track_allPackages", "track_package"}},

    {"commit",
     "",
     "commit files to the Repository",
     "Commits files to the Repository.\n"
     "Packages are created automatically where they are needed.",
     R"help(<pre>--fast</pre>
Uses timestamps and hashes for the status calculation: fast, not recommended for scripts, recommended for interactive use (see <a href="#statusCalculation">statusCalculation</a>).

<pre>--noCompare|--nc</pre>
Compares neither timestamps nor hashes: commits all files, changed or not; useful to force the re-generation of objects.

<pre>--noInherit</pre>
A package created on the way does not inherit meta data from its super packages.

<pre>--noRecursive|--noRec</pre>
Not recursively.

<pre>--veryFast</pre>
Uses timestamps only for the status calculation: very fast, not recommended for scripts.)help",
     R"help(<pre>kelp commit
= kelp commit trackedPackages</pre>
Commits all files in the directories of the tracked packages and their sub packages.

<pre>kelp commit p1/test.txt p2/p3/
= kelp commit objects p1/test.txt p2/p3/</pre>
Commits the file "test.txt" of the package "p1" and all files of the package "p2.p3" and its sub packages.

<pre>kelp commit object p1/test.txt</pre>
Commits the file "test.txt" of the package "p1".

<pre>kelp commit package p2/p3/</pre>
Commits all files of the package "p2.p3" and its sub packages.

<pre>kelp commit package p2/p3/ --norec</pre>
The same, without the sub packages.

<pre>kelp commit package p2/p3/ --noinherit</pre>
The same, without inheriting meta data from super packages (here from "p2", if it exists).

<pre>kelp commit package p2/p3/ --fast</pre>
The same, comparing timestamps and hashes.

<pre>kelp commit package p2/p3/ --veryfast</pre>
The same, comparing timestamps only.)help",
     {"activate", "checkOut", "create_package", "list_inactiveObjects", "push", "revert", "status",
      "takeOver"}},

    {"discard",
     "",
     "discard checked out objects",
     "Discards checked-out objects: deletes all local meta data and the files of the objects "
     "themselves.\n"
     "Package arguments are untracked automatically, unless \"--nountrack\" or \"--norec\" is "
     "given.",
     R"help(<pre>--force|-f</pre>
Discards in any case, even if the objects were created, deleted or modified.

<pre>--noContent</pre>
Deletes only the meta data, not the objects themselves.

<pre>--noRecursive|--noRec</pre>
Not recursively.

<pre>--noUnTrack</pre>
Does not untrack the package arguments.)help",
     R"help(<pre>kelp discard
= kelp discard trackedPackages</pre>
Discards all objects of the tracked packages and their sub packages.

<pre>kelp discard p1/test.txt p2/p3/
= kelp discard objects p1/test.txt p2/p3/</pre>
Discards the object "test.txt" of the package "p1" and all objects of the package "p2.p3" and its sub packages.

<pre>kelp discard object p1/test.txt</pre>
Discards the object "test.txt" of the package "p1".

<pre>kelp discard object p1/test.txt --nocontent</pre>
Deletes only the meta data of the object "test.txt" of the package "p1".

<pre>kelp discard package p2/p3/</pre>
Discards the package "p2.p3" with its sub packages.

<pre>kelp discard package p2/p3/ --norec</pre>
Discards the package "p2.p3" without its sub packages, and does not untrack it.

<pre>kelp discard package p2/p3/ --nountrack</pre>
Discards the package "p2.p3" with its sub packages, but does not untrack it.)help",
     {"checkOut", "commit", "create_workSpace", "status", "unTrack_allPackages",
      "unTrack_package"}},

    {"mergeTool",
     "",
     "interactively resolve conflicts",
     "Resolves conflicts interactively with a configurable three-way merge tool.\n"
     "An alias of resolve with \"--mergetool\" or \"-m\".",
     R"help(  See <a href="#resolve">kelp resolve</a>.)help",
     R"help(  See <a href="#resolve">kelp resolve</a>.)help",
     {"activate", "checkOut", "commit", "push", "resolve", "status"}},

    {"push",
     "",
     "push objects to the Repository",
     "Pushes objects to the Repository:\n"
     "1) commits,\n"
     "2) activates,\n"
     "3) if there are conflicts and one of \"--base\", \"--local\", \"--remote\" or "
     "\"--mergetool|-m\" is given, then\n"
     "4) resolves (interactively or not),\n"
     "5) commits,\n"
     "6) activates.",
     R"help(<pre>--activationMode=N</pre>
The activation mode. Default: N = 0 (call "kelp help activationMode" for more).

<pre>--base</pre>
Resolves non-interactively to the base version (the active version checked out last).

<pre>--force|-f</pre>
Stands for "--local" plus "--noCompare|--nc" plus "--activationMode=4".

<pre>--local</pre>
Resolves non-interactively to the local version.

<pre>--log|-l</pre>
Writes the check results into a log file in "._SYS_KELP_settings/logs".

<pre>--mergetool|-m</pre>
Resolves interactively with the configurable three-way merge tool.

<pre>--mergeToolConfig=MERGETOOLCONFIG</pre>
Configures the merge tool (see <a href="#mergeToolConfig">mergeToolConfig</a>).

<pre>--noCompare|--nc</pre>
Pushes all files, changed or not; useful to force the re-generation of objects.

<pre>--noConfirm</pre>
Asks for no confirmation of interactive merges: assumes "y" if the merge tool has modified the file and "n" otherwise.

<pre>--noRecursive|--noRec</pre>
Not recursively.

<pre>--remote</pre>
Resolves non-interactively to the remote version (the version that was active at the time of the checkout).

<pre>--verbose|-v</pre>
Writes the check results to standard output.)help",
     R"help(<pre>kelp push
= kelp push trackedPackages</pre>
Pushes all objects of the tracked packages and their sub packages.

<pre>kelp push -m</pre>
The same; conflicts are resolved with the merge tool, and the objects are then committed and activated again.

<pre>kelp push --local</pre>
The same; conflicts are resolved to the local version.

<pre>kelp push -f</pre>
The same; conflicts are resolved to the local version, all files are pushed, changed or not, and activated with activation mode 4.

<pre>kelp push p1/test.txt p2/p3/
= kelp push objects p1/test.txt p2/p3/</pre>
Pushes the object "test.txt" of the package "p1" and all objects of the package "p2.p3" and its sub packages.

<pre>kelp push object p1/test.txt</pre>
Pushes the object "test.txt" of the package "p1".

<pre>kelp push package p2/p3/</pre>
Pushes the package "p2.p3" with its sub packages.

<pre>kelp push package p2/p3/ --norec</pre>
Pushes the package "p2.p3" without its sub packages.)help",
     {"activate", "checkOut", "commit", "mergeTool", "resolve", "status"}},

    {"resolve",
     "",
     "(non-)interactively resolve conflicts",
     "(Non-)interactively resolves conflicts.",
     R"help(<pre>--base</pre>
Resolves non-interactively to the base version (the active version checked out last).

<pre>--local</pre>
Resolves non-interactively to the local version.

<pre>--mergetool|-m</pre>
Resolves interactively with the configurable three-way merge tool.

<pre>--mergeToolConfig=MERGETOOLCONFIG</pre>
Configures the merge tool (see <a href="#mergeToolConfig">mergeToolConfig</a>).

<pre>--noConfirm</pre>
Asks for no confirmation of interactive merges: assumes "y" if the merge tool has modified the file and "n" otherwise.

<pre>--noRecursive|--noRec</pre>
Not recursively.

<pre>--remote</pre>
Resolves non-interactively to the remote version (the version that was active at the time of the checkout).)help",
     R"help(<pre>kelp resolve --local
= kelp resolve trackedPackages --local</pre>
Resolves all objects of the tracked packages and their sub packages to the local version.

<pre>kelp resolve -m</pre>
Resolves all objects of the tracked packages and their sub packages interactively, with the configured merge tool.

<pre>kelp resolve p1/test.txt p2/p3/ --remote
= kelp resolve objects p1/test.txt p2/p3/ --remote</pre>
Resolves the object "test.txt" of the package "p1" and all objects of the package "p2.p3" and its sub packages to the remote version.

<pre>kelp resolve object p1/test.txt --base</pre>
Resolves the object "test.txt" of the package "p1" to the base version.

<pre>kelp resolve object p1/test.txt --local</pre>
Resolves it to the local version.

<pre>kelp resolve object p1/test.txt -m</pre>
Resolves it interactively.

<pre>kelp resolve package p2/p3/ --remote</pre>
Resolves the package "p2.p3" and its sub packages to the remote version.

<pre>kelp resolve package p2/p3/ --base --norec</pre>
Resolves the package "p2.p3" without its sub packages to the base version.)help",
     {"activate", "checkOut", "commit", "mergeTool", "push", "status"}},

    {"revert",
     "",
     "revert inactive objects in the Repository",
     "Reverts inactive objects of the current workspace in the Repository:\n"
     "1) deletes the inactive versions of the objects in the Repository,\n"
     "2) checks out the base version of the objects if there is one, unless \"revert "
     "inactiveObjects|ios\" is called or \"--noCheckOut\" is given.",
     R"help(<pre>--noCheckOut</pre>
Does not check out the base versions.

<pre>--noRecursive|--noRec</pre>
Not recursively.)help",
     R"help(<pre>kelp revert
= kelp revert trackedPackages</pre>
Reverts all inactive objects of the tracked packages and their sub packages.

<pre>kelp revert --noCheckOut</pre>
Deletes the inactive versions of these objects without checking out their base versions.

<pre>kelp revert p1/test.txt p2/p3/
= kelp revert objects p1/test.txt p2/p3/</pre>
Reverts the inactive object "test.txt" of the package "p1" and all inactive objects of the package "p2.p3" and its sub packages.

<pre>kelp revert p1/test.txt p2/p3/ --norec</pre>
The same, without the sub packages.

<pre>kelp revert ios
= kelp revert inactiveObjects</pre>
Deletes all inactive objects of all packages, without checking out base versions.

<pre>kelp revert object p1/test.txt</pre>
Reverts the inactive object "test.txt" of the package "p1".

<pre>kelp revert package p2/p3/</pre>
Reverts all inactive objects of the package "p2.p3" and its sub packages.)help",
     {"activate", "commit", "list_inactiveObjects", "status", "takeOver"}},

    {"takeOver",
     "",
     "take over inactive objects from other Repository workspaces",
     "Takes over inactive objects from other Repository workspaces:\n"
     "1) takes over the inactive objects,\n"
     "2) checks them out, unless \"takeover inactiveObjects|ios\" is called or "
     "\"--noCheckOut\" is given.",
     R"help(<pre>--inactiveWorkSpace|--iWorkSpace|--iWS=INACTIVEWORKSPACE</pre>
The name of the inactive workspace.

<pre>--inactiveWorkSpaceUser|--iUser=INACTIVEWORKSPACEUSER</pre>
The user of the inactive workspace (case-sensitive).

<pre>--noCheckOut</pre>
Does not check out the inactive versions.

<pre>--noRecursive|--noRec</pre>
Not recursively.)help",
     R"help(<pre>kelp takeover --iws=w1 --iuser=USER1
= kelp takeover trackedPackages --iws=w1 --iuser=USER1</pre>
Takes over all inactive objects of the tracked packages and their sub packages from the Repository workspace "w1" of the user "USER1".

<pre>kelp takeover --iws=w1 --iuser=USER1 --noCheckOut</pre>
The same, without checking them out.

<pre>kelp takeover p1/test.txt p2/p3/ --iws=w1 --iuser=USER1
= kelp takeover objects p1/test.txt p2/p3/ --iws=w1 --iuser=USER1</pre>
Takes over the inactive object "test.txt" of the package "p1" and all inactive objects of the package "p2.p3" and its sub packages.

<pre>kelp takeover p1/test.txt p2/p3/ --iws=w1 --iuser=USER1 --norec</pre>
The same, without the sub packages.

<pre>kelp takeover ios --iws=w1 --iuser=USER1
= kelp takeover inactiveObjects --iws=w1 --iuser=USER1</pre>
Takes over all inactive objects of all packages, without checking them out.

<pre>kelp takeover object p1/test.txt --iws=w1 --iuser=USER1</pre>
Takes over the inactive object "test.txt" of the package "p1".

<pre>kelp takeover package p2/p3/ --iws=w1 --iuser=USER1</pre>
Takes over all inactive objects of the package "p2.p3" and its sub packages.)help",
     {"checkOut", "commit", "list_inactiveObjects", "list_inactiveWorkSpaces", "revert", "status"}},

    // Active and inactive objects.
    {"delete",
     "allInactiveWorkSpaces",
     "delete all inactive workspaces",
     "Deletes all inactive workspaces.\n"
     "Inactive workspaces of other users can be deleted if the user has the system privilege "
     "\"REPO.WORK_IN_FOREIGN_WORKSPACE\".\n"
     "This is useful when packages cannot be deleted because inactive objects were left in "
     "them.\n"
     "\"__empty__\" stands for the \"empty workspace\".",
     R"help(<pre>--inactiveWorkSpaceUser|--iUser=INACTIVEWORKSPACEUSER</pre>
The user of the inactive workspaces (case-sensitive; wild cards are allowed).)help",
     R"help(<pre>kelp delete alliws THEUSER</pre>
Deletes all inactive workspaces of the user "THEUSER".

<pre>kelp delete alliws "*"
= kelp delete alliws --iuser=*</pre>
Deletes the inactive workspaces of all users.)help",
     {"delete_package", "delete_inactiveWorkSpace", "list_inactiveObjects",
      "list_inactiveWorkSpaces"}},

    {"delete",
     "inactiveWorkSpace",
     "delete inactive workspaces",
     "Deletes inactive workspaces.\n"
     "Inactive workspaces of other users can be deleted if the user has the system privilege "
     "\"REPO.WORK_IN_FOREIGN_WORKSPACE\".\n"
     "This is useful when packages cannot be deleted because inactive objects were left in "
     "them.\n"
     "\"__empty__\" stands for the \"empty workspace\".",
     R"help(<pre>--inactiveWorkSpaceUser|--iUser=INACTIVEWORKSPACEUSER</pre>
The user of the inactive workspaces (case-sensitive).)help",
     R"help(<pre>kelp delete iws w1 --iuser=THEUSER</pre>
Deletes the inactive workspace "w1" of the user "THEUSER".

<pre>kelp delete iws w1 w2 --iuser=THEUSER</pre>
Deletes the inactive workspaces "w1" and "w2" of the user "THEUSER".)help",
     {"delete_package", "delete_allInactiveWorkSpaces", "list_inactiveObjects",
      "list_inactiveWorkSpaces"}},

    {"list",
     "activeObjects",
     "list active objects",
     "Lists active objects. Faulty objects are marked as \"broken\".",
     R"help(<pre>--object=OBJECT</pre>
The pattern of the object names ("__empty__" for the empty object name).

<pre>--suffix=SUFFIX</pre>
The suffix of the objects, not a pattern ("__empty__" for the empty suffix).)help",
     R"help(<pre>kelp list aos</pre>
Lists all active objects of the Repository.

<pre>kelp list aos p1</pre>
Lists the active objects of the package "p1".

<pre>kelp list aos 'p1*'</pre>
Lists the active objects of the packages whose names match "p1*".

<pre>kelp list aos 'p1*' --object=test* --suffix=txt</pre>
The same, restricted to the objects whose names match "test*" and whose suffix is "txt".)help",
     {"activate", "checkOut", "list_inactiveObjects", "status"}},

    {"list",
     "inactiveObjects",
     "list inactive objects",
     "Lists the inactive objects of a Repository workspace.\n"
     "By default these are the objects of the workspace name and the workspace user that belong "
     "to the Kelp workspace.",
     R"help(<pre>--inactiveWorkSpace|--iWorkSpace|--iWS=INACTIVEWORKSPACE</pre>
The name of the inactive workspace ("__empty__" for the "empty workspace").

<pre>--inactiveWorkSpaceUser|--iUser=INACTIVEWORKSPACEUSER</pre>
The user of the inactive workspace (case-sensitive).

<pre>--object=OBJECT</pre>
The pattern of the object names ("__empty__" for the empty object name).

<pre>--suffix=SUFFIX</pre>
The suffix of the objects, not a pattern ("__empty__" for the empty suffix).)help",
     R"help(<pre>kelp list ios</pre>
Lists the inactive objects of the Repository workspace that belongs to the Kelp workspace.

<pre>kelp list ios p1</pre>
The same, restricted to the package "p1".

<pre>kelp list ios 'p1*'</pre>
The same, restricted to the packages whose names match "p1*".

<pre>kelp list ios 'p1*' --object=test* --suffix=txt</pre>
The same, restricted further to the objects whose names match "test*" and whose suffix is "txt".

<pre>kelp list ios --iws=otherW --iuser=OTHERUSER</pre>
Lists the inactive objects of the Repository workspace "otherW" of the user "OTHERUSER".)help",
     {"activate", "checkOut", "commit", "delete_allInactiveWorkSpaces", "delete_inactiveWorkSpace",
      "list_activeObjects", "list_inactiveWorkSpaces", "revert", "status", "takeOver"}},

    {"list",
     "inactiveWorkSpaces",
     "list inactive workspaces",
     "Lists the inactive workspaces of the Repository.\n"
     "The default user is the workspace user of the Kelp workspace; wild cards are allowed for "
     "the user.\n"
     "Inactive workspaces of other users can be listed with the system privilege "
     "\"REPO.WORK_IN_FOREIGN_WORKSPACE\".\n"
     "\"__empty__\" stands for the \"empty workspace\".",
     R"help(<pre>--inactiveWorkSpaceUser|--iUser=INACTIVEWORKSPACEUSER</pre>
The user of the inactive workspaces (case-sensitive; wild cards are allowed).)help",
     R"help(<pre>kelp list iws</pre>
Lists the inactive workspaces of the user of the Kelp workspace. Without a wild card the output is a plain list.

<pre>kelp list iws "*"
= kelp list iws --iuser=*</pre>
Lists the inactive workspaces of all users. With a wild card the output is sorted by the user of the inactive workspaces.)help",
     {"delete_allInactiveWorkSpaces", "delete_inactiveWorkSpace", "list_inactiveObjects",
      "takeOver"}},

    // Object history.
    {"list",
     "history",
     "list history of objects",
     "Lists history of objects.",
     "  None.",
     R"help(<pre>kelp list history p1/test.txt p2/p3/test.html</pre>
Lists the history of the object "test.txt" of the package "p1" and of the object "test.html" of the package "p2.p3".)help",
     {"checkOut", "show_object"}},

    {"show",
     "object",
     "prints a version of an object to standard output",
     "Prints a version of an object to standard output.",
     "  None.",
     R"help(<pre>kelp show p1/test.txt a
= kelp show object p1/test.txt active</pre>
Prints the active version of the object "test.txt" of the package "p1".

<pre>kelp show p1/test.txt i
= kelp show object p1/test.txt inactive</pre>
Prints its inactive version.

<pre>kelp show p1/test.txt 42
= kelp show object p1/test.txt 42</pre>
Prints its historical version 42.)help",
     {"checkOut", "list_history"}},

    // Miscellaneous.
    {"version",
     "",
     "show Kelp version",
     "Shows Kelp version.",
     R"help(<pre>--clientFormat|--client</pre>
Shows the version number in the client format (its components).

<pre>--plain</pre>
Shows the plain version number.

<pre>--major</pre>
Shows the major component.

<pre>--minor</pre>
Shows the minor component.

<pre>--micro</pre>
Shows the micro component.)help",
     R"help(<pre>kelp version</pre>
Shows the full version.

<pre>kelp version --client</pre>
Shows the full version in the client format.

<pre>kelp version --plain</pre>
Shows the components of the plain version number.

<pre>kelp version --major --minor</pre>
Shows the major and the minor component.

<pre>kelp version --client --micro</pre>
Shows the micro component of the version in the client format.)help",
     {"status"}},
};

}  // namespace

std::span<const CommandText> workspaceCommandTexts() { return kWorkspaceCommands; }

}  // namespace help
