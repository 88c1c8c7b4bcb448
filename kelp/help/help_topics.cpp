// The help topics, in catalogue order: the main page first, then the
// topics in the order of their names. The change log and the FAQ are in
// files of their own.
#include "kelp/help/help_catalogue.h"

namespace help {

namespace {

const TopicText kTopics[] = {
    {"", R"help(<h2>This is Kelp, the command line tool to access the Calder Repository.</h2>

<h3>Usage:</h3>
<pre>kelp ACTION [WHAT] [OPTION]...</pre>
All commandline parameters are case-insensitive.

<h3>Actions:</h3>
<ul>
  <li>Workspaces:
  <ul>
    <li><a href="#create_workSpace">create workspace|ws</a>
    <li><a href="#status">status</a>
    <li><a href="#track_allPackages">track allPackages</a>
    <li><a href="#track_package">track package</a>
    <li><a href="#unTrack_allPackages">unTrack allPackages</a>
    <li><a href="#unTrack_package">unTrack package</a>
  </ul>
  <li>Objects:
  <ul>
    <li><a href="#activate">activate</a>
    <li><a href="#checkOut">checkOut</a>
    <li><a href="#commit">commit</a>
    <li><a href="#discard">discard</a>
    <li><a href="#mergeTool">mergeTool</a>
    <li><a href="#push">push</a>
    <li><a href="#resolve">resolve</a>
    <li><a href="#revert">revert</a>
    <li><a href="#takeOver">takeOver</a>
  </ul>
  <li>Active/inactive objects:
  <ul>
    <li><a href="#delete_allInactiveWorkSpaces">delete allInactiveWorkspaces|allIWS</a>
    <li><a href="#delete_inactiveWorkSpace">delete inactiveWorkspace|iWS</a>
    <li><a href="#list_activeObjects">list activeObjects|aOs</a>
    <li><a href="#list_inactiveObjects">list inactiveObjects|iOs</a>
    <li><a href="#list_inactiveWorkSpaces">list inactiveWorkSpaces|iWS</a>
  </ul>
  <li>Object history:
  <ul>
    <li><a href="#list_history">list history</a>
    <li><a href="#show_object">show object</a>
  </ul>
  <li>Packages and Delivery Units:
  <ul>
    <li><a href="#assign">assign</a>
    <li><a href="#create_deliveryUnit">create deliveryUnit|du</a>
    <li><a href="#create_package">create package</a>
    <li><a href="#delete_deliveryUnit">delete deliveryUnit|du</a>
    <li><a href="#delete_package">delete package</a>
    <li><a href="#list_deliveryUnit">list deliveryUnit|du</a>
    <li><a href="#list_deliveryUnits">list deliveryUnits|dus</a>
    <li><a href="#list_packages">list packages</a>
    <li><a href="#list_rootPackages">list rootPackages</a>
    <li><a href="#show_deliveryUnit">show deliveryUnit|du</a>
    <li><a href="#show_deliveryUnitStatus">show deliveryUnitStatus|duStatus</a>
    <li><a href="#show_exportVersions">show exportVersions</a>
    <li><a href="#show_package">show package</a>
    <li><a href="#show_vendor">show vendor</a>
    <li><a href="#unDeploy">unDeploy</a>
    <li><a href="#update_deliveryUnit">update deliveryUnit|du</a>
    <li><a href="#update_package">update package</a>
    <li><a href="#export_deliveryUnit">export deliveryUnit|du</a>
    <li><a href="#export_languages">export languages|la</a>
    <li><a href="#import_deliveryUnit">import deliveryUnit</a>
    <li><a href="#import_languages">import languages|la</a>
    <li><a href="#transport_deliveryUnit">transport deliveryUnit|du</a>
    <li><a href="#transport_languages">transport languages|la</a>
    <li><a href="#unAssign">unAssign</a>
  </ul>
  <li>Change Tracking:
  <ul>
    <li><a href="#create_change">create change|ch</a>
    <li><a href="#delete_change">delete change|ch</a>
    <li><a href="#list_change">list change|ch</a>
    <li><a href="#list_changes">list changes|chs</a>
    <li><a href="#merge_changes">merge changes|chs</a>
    <li><a href="#move">move</a>
    <li><a href="#release_change">release change|ch</a>
    <li><a href="#show_change">show change|ch</a>
    <li><a href="#update_change">update change|ch</a>
    <li><a href="#create_contributor">create contributor|cont</a>
    <li><a href="#delete_contributor">delete contributor|cont</a>
    <li><a href="#update_contributor">update contributor|cont</a>
    <li><a href="#validate_contributor">validate contributor|cont</a>
    <li><a href="#set_changeTrackingStatus">set changeTrackingStatus|cts</a>
    <li><a href="#show_changeTrackingStatus">show changeTrackingStatus|cts</a>
  </ul>
  <li>Miscellaneous:
  <ul>
    <li><a href="#help">help</a>
    <li><a href="#version">version</a>
  </ul>
</ul>
Call:
<pre>kelp help [ACTION] [WHAT] [--browse|--html|--txt]</pre>
for help on a particular action.
<ul>
  <li>--browse shows all help texts in the web browser that the environment variable "BROWSER" names, or else in the system's default browser (the one that xdg-open starts), and jumps to the requested action.
  If the path of the browser contains blanks, quote it in the value of BROWSER, for example:
  <pre>export BROWSER='"/opt/My Browser/browser"'</pre>
  <li>--html shows the help texts found in the shell, in HTML.
  <li>--txt shows the help texts found in the shell, in plain text.
</ul>

<h3>Topics:</h3>
<ul>
  <li><a href="#activationMode">activationMode</a> (activation modes)
  <li><a href="#arguments">arguments</a> (generic commandline arguments)
  <li><a href="#changeTracking">changeTracking</a> (Change Tracking)
  <li><a href="#changeLog">changeLog</a> (Kelp Change Log/Version History)
  <li><a href="#cleanUp">cleanUp</a> (clean up the Repository/Kelp workspaces)
  <li><a href="#conflicts">conflicts</a> (conflict resolution)
  <li><a href="#deliveryUnits">deliveryUnits</a> (delivery units)
  <li><a href="#environment">environment</a> (generic environment variables)
  <li><a href="#faq">faq</a> (frequently asked questions)
  <li><a href="#wyduserstore">wyduserstore</a> (the Calder client tool "wyduserstore")
  <li><a href="#lockFile">lockFile</a> (the lock file)
  <li><a href="#logs">logs</a> (log files)
  <li><a href="#mergeToolConfig">mergeToolConfig</a> (merge tool configuration)
  <li><a href="#nutshell">nutshell</a> (Kelp in a nutshell)
  <li><a href="#objects">objects</a> (objects)
  <li><a href="#packages">packages</a> (packages)
  <li><a href="#kelpignore">kelpignore</a> (".kelpignore" files)
  <li><a href="#statusCalculation">statusCalculation</a> (local object status calculation)
  <li><a href="#timeStamps">timeStamps</a> (timestamps)
  <li><a href="#traces">traces</a> (trace files)
</ul>
Call:
<pre>kelp help TOPIC [--browse|--html|--txt]</pre>
for help on a particular topic.

<h3>Search the Kelp help system:</h3>
Call:
<pre>kelp help TERM1 [TERM2] -s [--browse|--html|--txt]</pre>
to search the Kelp help system.

<h3>Examples:</h3>
<pre>kelp help</pre>
Shows this main help page.

<pre>kelp help --browse</pre>
Shows the complete help in the browser.

<pre>kelp help activate</pre>
Shows the help of <a href="#activate">activate</a>.

<pre>kelp help create workspace</pre>
Shows the help of <a href="#create_workSpace">create workspace|ws</a>.

<pre>kelp help resolve conflicts -s</pre>
Lists in the shell the help texts that contain both terms "resolve" and "conflicts".

<pre>kelp help resolve conflicts -s --html</pre>
Shows all of these help texts in the shell, in HTML.

<pre>kelp help resolve conflicts -s --txt</pre>
Shows all of these help texts in the shell, in plain text.)help"},

    {"activationMode", R"help(<h3>Activation modes</h3>
The activation mode of <a href="#activate">kelp activate</a>, of <a href="#import_deliveryUnit">kelp import du</a> and of <a href="#transport_deliveryUnit">kelp transport du</a> is set with
<pre>--activationMode=N</pre>
where N is one of the following modes:
<ul>
  <li><pre>0</pre>
  <p><b>Name:</b> ACTIVATION_CASCADE_ONE_PHASE (the default of kelp activate)
  <p><b>Use case:</b> For developers who want the activation to fail as soon as an error occurs in the activated objects or in the objects affected by them.
  <p><b>Behavior:</b> Commits only if all given objects and all affected objects are OK.
  <p><b>Pseudo code:</b>
  <pre>{
  Source-Move
  GenerateActivatedObjects
  if (no error so far) RegenerateAffectedObjects
} (commit if no error, else roll back)</pre>

  <li><pre>1</pre>
  <p>Not supported anymore by the Repository.

  <li><pre>2</pre>
  <p>Not supported anymore by the Repository.

  <li><pre>3</pre>
  <p><b>Name:</b> ACTIVATION_CASCADE_TWO_PHASES
  <p><b>Use case:</b> For developers who want to activate their changes that are free of errors, even if the objects affected by them have errors.
  <p><b>Behavior:</b> If all given objects are OK, they are activated; the affected objects are regenerated in a separate transaction.
  <p><b>Pseudo code:</b>
  <pre>{
  Source-Move
  GenerateActivatedObjects
} (commit if no error, else roll back and stop)
{
  RegenerateAffectedObjects
} (commit)</pre>

  <li><pre>4</pre>
  <p><b>Name:</b> ACTIVATION_IMPORT_MODE (the default of kelp import du and of kelp transport du)
  <p><b>Use case:</b> For administrators who import a delivery unit: the import should succeed even if some objects have errors, since others can fix the objects more easily once they are active. Objects with errors are marked as "broken" in the repository table.
  <p><b>Behavior:</b> Always commits, even if there are errors.
  <p><b>Pseudo code:</b>
  <pre>{
  Source-Move
  GenerateActivatedObjects
  RegenerateAffectedObjects
} (commit)</pre>

  <li><pre>5</pre>
  <p><b>Name:</b> ACTIVATION_CHECK_ONLY
  <p><b>Use case:</b> To test the activation of objects.
  <p><b>Behavior:</b> Everything is rolled back at the end.
  <p><b>Pseudo code:</b>
  <pre>{
  Source-Move
  GenerateActivatedObjects
  RegenerateAffectedObjects
} (roll back)</pre>
</ul>)help"},

    {"arguments", R"help(<h3>Generic commandline arguments:</h3>
Most generic commandline arguments have a matching environment variable (see <a href="#environment">environment</a>), with which aspects of Kelp can be configured permanently. The matching variable is given in brackets.

<h4>Output:</h4>
<pre>--debug|-d</pre>
Debug output. [KELP_DEBUG]

<pre>--debugPaths</pre>
Debug output for the handling of paths. [KELP_DEBUG_PATHS]

<pre>--debugKelpignore|--debugKi</pre>
Debug output for ".kelpignore" files. [KELP_DEBUG_KELPIGNORE]

<pre>--jsonRequest|--jReq</pre>
Shows the requests from Kelp to the Repository. [KELP_JSON_REQUEST]

<pre>--jsonResponse|--jResp</pre>
Shows the responses of the Repository. [KELP_JSON_RESPONSE]

<pre>--log|-l</pre>
Creates a log file in "._SYS_KELP_settings/logs". [KELP_LOG]

<pre>--noCommandLog</pre>
Creates no command log file in "._SYS_KELP_settings/logs". [KELP_NO_COMMANDLOG]

<pre>--perfTrace|--perf</pre>
Creates the performance trace "kelpPerfTrace.xml" in the current directory. [KELP_PERFTRACE]

<pre>--verbose|-v</pre>
Verbose output. [KELP_VERBOSE]

<pre>--trace|-t</pre>
Creates a trace file in "._SYS_KELP_settings/logs". [KELP_TRACE]

<h4>Connection:</h4>
<pre>--key=KEY</pre>
Secure store key of the server connection, created with the user store tool (see <a href="#wyduserstore">wyduserstore</a>). [KELP_KEY]

<pre>--hostName|--host=HOST:SQLPORT</pre>
Host name and SQL port of the server, if no key is given:<br>
SQLPORT = 30000 + 15 + 100*INSTANCE, e.g. 34215 for instance 42<br>
If the system is reached through a remote-support connection, give the address of the local proxy as host. [KELP_HOST]

<pre>--userName|--user=USER</pre>
User name, if no key is given. [KELP_USER]

<pre>--password|--passwd=PASSWORD</pre>
Password, if no key is given. [KELP_PASSWD]

<pre>--readFromStdIn|--stdIn</pre>
Reads the password from standard input if it is not given. [KELP_STDIN]

<h4>Status calculation:</h4>
<pre>--fast</pre>
Uses timestamps and hashes for the status calculation: fast, not recommended for scripts, recommended for interactive use (see <a href="#statusCalculation">statusCalculation</a>). [KELP_FAST]

<pre>--noCompare|--nc</pre>
Compares neither timestamps nor hashes, so that all files count as changed; useful to force the re-generation of objects. [KELP_NO_COMPARE]

<pre>--veryFast</pre>
Uses timestamps only for the status calculation: very fast, not recommended for scripts. [KELP_VERYFAST]

<h4>Other:</h4>
<pre>--browse</pre>
Shows the help in the web browser that the environment variable "BROWSER" names, or else in the system's default browser. [KELP_BROWSE]

<pre>--ignoreLockFile|--ignoreLock</pre>
Ignores the lock file of the workspace (see <a href="#lockFile">lockFile</a>). [KELP_IGNORE_LOCKFILE]

<pre>--inactiveObjects|-i</pre>
Lists the inactive objects in <a href="#status">kelp status</a>. [KELP_INACTIVE_OBJECTS]

<pre>--lineEnd=LINEEND</pre>
The line-end mode for writing files in checkout: "LOCAL" the local line ends, "UNIX" forces LF, "WIN" forces CRLF. Default: "LOCAL". [KELP_LINEEND]

<pre>--noBulkRead</pre>
Reads the objects one at a time instead of in bulk (checkout). [KELP_NO_BULKREAD]

<pre>--noConfirm</pre>
Asks for no confirmation of interactive merges: assumes "y" if the merge tool has modified the file and "n" otherwise (<a href="#mergeTool">kelp mergetool</a>, <a href="#resolve">kelp resolve -m</a>, <a href="#push">kelp push -m</a>). [KELP_NO_CONFIRM]

<pre>--noMultiImport</pre>
Imports the delivery units one after the other instead of with the multi-DU import (<a href="#import_deliveryUnit">kelp import du</a>, <a href="#transport_deliveryUnit">kelp transport du</a>). [KELP_NO_MULTIIMPORT]

<pre>--noTips</pre>
Shows no tips, for example on conflict resolution. [KELP_NO_TIPS]

<pre>--simulate</pre>
Simulation mode: read-only, writes neither to the file system nor to the Repository. [KELP_SIMULATE]

<pre>--workSpace|--ws=WORKSPACE</pre>
Sets the workspace. [KELP_WORKSPACE])help"},

    {"changeLog", kChangeLogText},

    {"changeTracking", R"help(<h3>Change Tracking:</h3>

<h4>Concepts</h4>
From database release SP7 on, the Repository supports Change Tracking (CT), for a finer control of transports. CT is enabled or disabled per database instance.
With CT every activated object is assigned to a "change". A change holds any number of objects, its "change entries".
A change is first "open"; then it is either "released" or deleted. Exports of delivery units can be restricted to the objects of released changes. An object is in at most one open change at a time.
A change also has any number of "contributors", the users who take part in it. Each contributor must set his or her status to "validated" before the change can be released.
A change is identified by its "change ID": the system id of the server, two slashes and a unique "change number". For example, the change ID of change number "4711" on the system with system id "WYD" is "WYD//4711".
Kelp also accepts the system id in lower case ("wyd//4711"), the form without slashes ("wyd4711") and the change number alone ("4711").

<h4>Change Tracking Status</h4>
CT is switched off by default. It is switched on with <a href="#set_changeTrackingStatus">kelp set changeTrackingStatus|cts</a>. It cannot be switched off while open changes exist, unless "--force|-f" is given. <a href="#show_changeTrackingStatus">kelp show changeTrackingStatus|cts</a> shows the status.
<pre>kelp show cts</pre>
<pre>kelp set cts enabled</pre>
<pre>kelp set cts disabled</pre>
<pre>kelp set cts disabled -f</pre>

<h4>Activation</h4>
At activation the user either names the change ID of an open change or lets Kelp choose the change. Kelp then first gets the "affected changes" of the given objects: the open changes that hold some of them. There are three cases:
<ol>
  <li>1) No open change holds any of the objects: a new change is created, and the activated objects are assigned to it.
  <li>2) Exactly one open change holds some of the objects: the activated objects are assigned to it.
  <li>3) More than one open change holds some of the objects: the set of objects cannot be activated and must be split.
</ol>
When whole (tracked) packages are activated, the affected changes are those of all objects of the packages, not only of their inactive objects; this keeps the number of changes small.
"--getAffectedChanges|--ga" on <a href="#activate">kelp activate</a> gets the affected changes without activating.
<pre>kelp activate --ch=4711</pre>
Activates the inactive objects of the tracked packages into the change "WYD//4711", when the system id is WYD.
<pre>kelp activate --ga</pre>
Shows the affected changes of the objects of the tracked packages.
<pre>kelp activate</pre>
Activates the inactive objects of the tracked packages into the affected change, or into a new one.

<h4>Export</h4>
"--released|-r" restricts the export of a delivery unit to the objects of released changes; "--to=TIMESTAMP" restricts it further to the changes released up to that time.
<pre>kelp export testdu -r</pre>
<pre>kelp export testdu -r --to=2013-11-06</pre>
<pre>kelp transport testdu -r --to=2013-11-06 --tkey=myTargetKey</pre>
Transports the released objects of delivery unit "TESTDU", up to that date, to the target system of the key "myTargetKey".

<h4>Managing changes</h4>
<ul>
  <li><a href="#create_change">kelp create change|ch</a> creates changes.
  <li><a href="#delete_change">kelp delete change|ch</a> deletes changes.
  <li><a href="#release_change">kelp release [change|ch]</a> releases open changes.
  <li><a href="#merge_changes">kelp merge changes|chs</a> merges two open changes.
  <li><a href="#move">kelp move</a> moves objects from one open change to another.
  <li><a href="#update_change">kelp update change|ch</a> updates the description of changes.
  <li><a href="#list_changes">kelp list changes|chs</a> searches for changes.
  <li><a href="#list_change">kelp list change|ch</a> lists the entries of changes.
  <li><a href="#show_change">kelp show change|ch</a> shows the meta data and the contributors of changes.
</ul>

<h4>Managing contributors</h4>
All contributors of a change must be "validated" before the change can be released; a contributor is validated with <a href="#validate_contributor">kelp validate [contributor|cont]</a>.
<ul>
  <li><a href="#create_contributor">kelp create contributor|cont</a> creates contributors.
  <li><a href="#delete_contributor">kelp delete contributor|cont</a> deletes contributors.
  <li><a href="#update_contributor">kelp update contributor|cont</a> updates the description of contributors.
</ul>)help"},

    {"cleanUp", R"help(<h3>Clean up the Repository/Kelp workspaces:</h3>

<h4>Delete delivery units:</h4>
<a href="#unDeploy">kelp undeploy</a> deletes all objects in all packages of a delivery unit, and the delivery unit itself.
<pre>kelp undeploy testdu</pre>
Undeploys the delivery unit "TESTDU".

<h4>Delete packages and the contained objects:</h4>
<pre>kelp delete package PACKAGE PACKAGE... -f</pre>
Deletes the packages with their active and inactive objects in all workspaces (see <a href="#delete_package">kelp delete package</a>).
<pre>kelp delete package p1 p2 -f</pre>

<h4>Delete inactive objects (also of other workspaces):</h4>
<ol>
  <li>1) <a href="#list_inactiveWorkSpaces">kelp list iws</a> lists the inactive workspaces.
  <li>2) <a href="#delete_inactiveWorkSpace">kelp delete iws</a> deletes them.
</ol>
The inactive workspace user is case-sensitive (upper case).
<pre>kelp list iws --iuser=*</pre>
Lists the inactive workspaces of all users.
<pre>kelp delete iws w1 w2 --iuser=THEUSER</pre>
Deletes the inactive workspaces "w1" and "w2" of the user "THEUSER".

<h4>Clean up Kelp workspace:</h4>
<ol>
  <li>1) Delete the directory of the workspace and create it again with <a href="#create_workSpace">kelp create ws</a>, or
  <li>2) leave the directory in place and remove the meta data and the content of the checked-out objects with <a href="#discard">kelp discard</a>.
</ol>
<pre>kelp discard p1/</pre>
<pre>kelp discard p1/ --nocontent</pre>
Removes the meta data only.)help"},

    {"conflicts", R"help(<h3>Conflict resolution:</h3>
Checkout marks a file as conflicted when it would check out an object that was created, deleted or modified locally.
To prepare the resolution, checkout
<ol>
  <li>1) fetches the meta data of the object from the Repository into "._SYS_KELP_settings/SYS/...",
  <li>2) fetches the content of the object from the Repository into "._SYS_KELP_settings/diff/...",
  <li>3) fetches the content of the base version of the object into "._SYS_KELP_settings/base/...", and
  <li>4) marks the object as "conflicted" in the workspace status file in "._SYS_KELP_settings".
</ol>
So conflicts can be resolved locally, without a connection to the Repository.
A conflict is resolved interactively with a three-way merge tool ("--mergetool|-m", see <a href="#mergeToolConfig">mergeToolConfig</a>), or non-interactively ("--local", "--base", "--remote").
Calls:
<ol>
  <li>1) <a href="#resolve">kelp resolve</a> with one of these options resolves the conflicts.
  <li>2) <a href="#push">kelp push</a> with one of these options resolves the conflicts, then commits and activates.
  <li>3) <a href="#checkOut">kelp checkout</a> with "--force|-f" overwrites the local changes with the active version: every conflict is resolved to remote.
</ol>)help"},

    {"deliveryUnits", R"help(<h3>Delivery units:</h3>

<h4>Naming:</h4>
Delivery units (DUs) are named by their name. Names are capitalised automatically, so they may be typed in lower case, and dashes "-" may be typed instead of underscores "_".
The vendor need not be given: the default is the content vendor of the database instance, which "--vendor" overrides.
<pre>kelp create du testdu</pre>
Creates the DU "TESTDU", vendor = content vendor.
<pre>kelp create du testdu --vendor=dev.myvendor</pre>
Creates the DU "TESTDU" of the vendor "dev.myvendor".

<h4>Creation:</h4>
<a href="#create_deliveryUnit">kelp create du</a> creates DUs.

<h4>Deletion:</h4>
<a href="#delete_deliveryUnit">kelp delete du</a> deletes empty DUs, to which no packages are assigned any more.
<a href="#unDeploy">kelp undeploy</a> removes a DU with all its packages and their objects.

<h4>Modification:</h4>
<a href="#update_deliveryUnit">kelp update du</a> changes the meta data of DUs. Packages are assigned to DUs with <a href="#assign">kelp assign</a> and unassigned with <a href="#unAssign">kelp unassign</a>.

<h4>Display:</h4>
<ul>
  <li><a href="#list_deliveryUnits">kelp list dus</a> lists the DUs of the system.
  <li><a href="#show_deliveryUnit">kelp show du</a> shows the meta data of DUs.
  <li><a href="#show_deliveryUnitStatus">kelp show dustatus</a> shows the status of DUs.
  <li><a href="#list_deliveryUnit">kelp list du</a> lists the packages of DUs.
</ul>)help"},

    {"environment", R"help(<h3>Generic environment variables:</h3>
Most generic environment variables have a matching commandline argument (see <a href="#arguments">arguments</a>); with them aspects of Kelp are configured permanently.

<h4>Output:</h4>
<pre>KELP_DEBUG=1</pre>
Debug output.

<pre>KELP_DEBUG_PATHS=1</pre>
Debug output for the handling of paths.

<pre>KELP_DEBUG_KELPIGNORE=1</pre>
Debug output for ".kelpignore" files.

<pre>KELP_JSON_REQUEST=1</pre>
Shows the requests from Kelp to the Repository.

<pre>KELP_JSON_RESPONSE=1</pre>
Shows the responses of the Repository.

<pre>KELP_LOG=1</pre>
Creates a log file in "._SYS_KELP_settings/logs".

<pre>KELP_NO_COMMANDLOG=1</pre>
Creates no command log file in "._SYS_KELP_settings/logs".

<pre>KELP_PERFTRACE=1</pre>
Creates the performance trace "kelpPerfTrace.xml" in the current directory.

<pre>KELP_VERBOSE=1</pre>
Verbose output.

<pre>KELP_TRACE=1</pre>
Creates a trace file in "._SYS_KELP_settings/logs".

<h4>Connection:</h4>
<pre>KELP_KEY=KEY</pre>
Secure store key of the server connection, created with the user store tool (see <a href="#wyduserstore">wyduserstore</a>).

<pre>KELP_HOST=HOST:SQLPORT</pre>
Host name and SQL port of the server, if no key is given:<br>
SQLPORT = 30000 + 15 + 100*INSTANCE, e.g. 34215 for instance 42<br>
If the system is reached through a remote-support connection, give the address of the local proxy as host.

<pre>KELP_USER=USER</pre>
User name, if no key is given.

<pre>KELP_PASSWD=PASSWORD</pre>
Password, if no key is given.

<pre>KELP_STDIN=1</pre>
Reads the password from standard input if it is not given.

<h4>Status calculation:</h4>
<pre>KELP_FAST=1</pre>
Uses timestamps and hashes for the status calculation: fast, not recommended for scripts, recommended for interactive use.

<pre>KELP_NO_COMPARE=1</pre>
Compares neither timestamps nor hashes, so that all files count as changed; useful to force the re-generation of objects.

<pre>KELP_VERYFAST=1</pre>
Uses timestamps only for the status calculation: very fast, not recommended for scripts.

<h4>Other:</h4>
<pre>KELP_ARGS=1|2</pre>
"1" to print the argument parse result and continue,
"2" to print the argument parse result and stop.

<pre>KELP_BROWSE=1</pre>
Shows the help in the web browser that the environment variable "BROWSER" names, or else in the system's default browser.
If the path of the browser contains blanks, quote it in the value of BROWSER, for example:
<pre>export BROWSER='"/opt/My Browser/browser"'</pre>

<pre>KELP_IGNORE_LOCKFILE=1</pre>
Ignores the lock file of the workspace (see <a href="#lockFile">lockFile</a>).

<pre>KELP_INACTIVE_OBJECTS=1</pre>
Lists the inactive objects in <a href="#status">kelp status</a>.

<pre>KELP_LINEEND=LOCAL|UNIX|WIN</pre>
The line-end mode for writing files in checkout: "LOCAL" the local line ends, "UNIX" forces LF, "WIN" forces CRLF. Default: "LOCAL".

<pre>KELP_NO_BULKREAD=1</pre>
Reads the objects one at a time instead of in bulk (checkout).

<pre>KELP_NO_CONFIRM=1</pre>
Asks for no confirmation of interactive merges: assumes "y" if the merge tool has modified the file and "n" otherwise (<a href="#mergeTool">kelp mergetool</a>, <a href="#resolve">kelp resolve -m</a>, <a href="#push">kelp push -m</a>).

<pre>KELP_NO_MULTIIMPORT=1</pre>
Imports the delivery units one after the other instead of with the multi-DU import (<a href="#import_deliveryUnit">kelp import du</a>, <a href="#transport_deliveryUnit">kelp transport du</a>).

<pre>KELP_NO_TIPS=1</pre>
Shows no tips, for example on conflict resolution.

<pre>KELP_SIMULATE=1</pre>
Simulation mode: read-only, writes neither to the file system nor to the Repository.

<pre>KELP_WORKSPACE=WORKSPACE</pre>
Sets the workspace.)help"},

    {"faq", kFaqText},

    {"wyduserstore", R"help(<h3>The Calder client tool "wyduserstore":</h3>
The user store tool "wyduserstore" creates the "keys" with which Kelp connects to the Repository. It is part of the client installation of the database.
Type:
<ol>
  <li>1) "wyduserstore help" for help,
  <li>2) "wyduserstore set KEY HOST:SQLPORT USER PASSWORD" to create a key in the secure store,
  <li>3) "wyduserstore list" to list the keys,
  <li>4) "wyduserstore delete KEY" to delete a key.
</ol>
The tool makes no connection test when it sets a key. To check that a key works, create a workspace with it: <a href="#create_workSpace">kelp create ws</a>.)help"},

    {"lockFile", R"help(<h3>The lock file:</h3>
Kelp prevents concurrent access to a workspace with a lock file: ".lock" in "._SYS_KELP_settings".
A command stopped by Ctrl-C or SIGTERM releases the lock; after a crash or a "kill -9" the lock file stays, and it must be deleted by hand.
<a href="#status">kelp status</a> tells whether a running process holds the lock or a process that has ended left it, and shows the command that removes a lock left behind.
Locking is switched off by
<ol>
  <li>1) "--ignoreLockFile|--ignoreLock" or
  <li>2) setting KELP_IGNORE_LOCKFILE to "1".
</ol>)help"},

    {"logs", R"help(<h3>Log files:</h3>
Kelp keeps its log files in "._SYS_KELP_settings/logs".
Logging is switched on by
<ol>
  <li>1) "--log|-l" or
  <li>2) setting KELP_LOG to "1".
</ol>
Logging applies to <a href="#activate">kelp activate</a>, <a href="#export_deliveryUnit">kelp export du</a>, <a href="#export_languages">kelp export la</a>, <a href="#import_deliveryUnit">kelp import du</a>, <a href="#import_languages">kelp import la</a>, <a href="#push">kelp push</a> and <a href="#transport_deliveryUnit">kelp transport (du)</a>.
The log file "commands.log" is always written: it holds the history of the commands called in the workspace.)help"},

    {"mergeToolConfig", R"help(<h3>Merge tool configuration:</h3>
The default merge tool is "p4merge". Another merge tool is configured by
<ol>
  <li>1) "--mergeToolConfig" or
  <li>2) KELP_MERGETOOL.
</ol>
Syntax:
<pre>export KELP_MERGETOOL='MERGETOOL PARAMETERS'</pre>
The parameters contain the placeholders
<ul>
  <li>"%b" for the base file (in "._SYS_KELP_settings/base"),
  <li>"%r" for the remote file, the active version (in "._SYS_KELP_settings/diff"),
  <li>"%l" for the local file, the local version.
</ul>
Examples:
<pre>export KELP_MERGETOOL='p4merge %b %r %l %l'</pre>
The default configuration: merges the base, the remote and the local file and writes the result back to the local file.
<pre>export KELP_MERGETOOL='kdiff3 %b %r %l -o %l'</pre>
Does the same with kdiff3.)help"},

    {"nutshell", R"help(<h3>Kelp in a nutshell:</h3>
<ol>
  <li>1) <a href="#create_workSpace">kelp create ws</a> creates a workspace.
  <li>2) <a href="#checkOut">kelp checkout</a> checks packages out of the Repository and tracks them.
  <li>3) Create, delete or modify objects.
  <li>4) <a href="#status">kelp status</a> shows the changes.
  <li>5) <a href="#push">kelp push</a> commits and activates the creations, deletions and modifications; "kelp push -m" resolves conflicts interactively.
</ol>)help"},

    {"objects", R"help(<h3>Objects:</h3>
At checkout Kelp fetches
<ol>
  <li>1) the content of the object into the directory of the workspace,
  <li>2) the meta data of the object into "._SYS_KELP_settings/SYS/...",
  <li>3) the status of the object (its hash, the modification timestamp of the file and the base version) into the workspace status file in "._SYS_KELP_settings".
</ol>
The base version is
<ol>
  <li>1) the active version number, when an active version was checked out, or
  <li>2) the inactive version number minus 1, when an inactive version was checked out.
</ol>
The meta data is needed to commit and to activate changes. The inactive version number of a committed object is the checked-out active version number plus 1. At activation the Repository compares it with the version number that is active then, and rejects the activation if that number is equal or higher. Then the conflict has to be resolved (see <a href="#conflicts">conflicts</a>).
So files must always be checked out before they are modified and committed, unless the objects are new to the Repository: a commit of an existing object that was not checked out fails, since its new inactive version number is 1 while the Repository holds equal or higher versions.)help"},

    {"packages", R"help(<h3>Packages:</h3>

<h4>Naming:</h4>
Packages are written
<ol>
  <li>1) dot-separated ("p1.p2.p3") or
  <li>2) slash-separated ("p1/p2/p3").
</ol>
Inside a workspace the slash-separated form is a path relative to the current directory. Commands that take objects and packages together (such as checkout) take packages in the slash-separated form with a trailing slash.
Examples, with the current directory standing for the package "p1":
<pre>kelp checkout p2/p3/test.txt</pre>
Checks out the object "test.txt" of the package "p1.p2.p3".
<pre>kelp checkout p2/p3</pre>
Checks out the object "p3" of the package "p1.p2" (no trailing slash).
<pre>kelp checkout p2/p3/</pre>
Checks out the package "p1.p2.p3".
<pre>kelp checkout package p1.p2.p3</pre>
Checks out the package "p1.p2.p3".

<h4>Creation:</h4>
Packages are created
<ol>
  <li>1) implicitly by <a href="#commit">kelp commit</a> or
  <li>2) explicitly by <a href="#create_package">kelp create package</a>.
</ol>
Packages inherit their meta data from their super packages, if there are any. Inside a workspace an explicitly created package gets its directory at once.

<h4>Deletion:</h4>
Packages are deleted only explicitly, by <a href="#delete_package">kelp delete package</a>; inside a workspace their directories are deleted with them. With "--force|-f" Kelp deletes all sub packages and all contained active and inactive objects in all workspaces.

<h4>Modification:</h4>
<a href="#update_package">kelp update package</a> changes the meta data of packages.

<h4>Display:</h4>
<ol>
  <li>1) <a href="#list_packages">kelp list packages</a> lists packages and can filter them,
  <li>2) <a href="#list_rootPackages">kelp list rootPackages</a> lists the root packages.
</ol>
<pre>kelp list packages</pre>
Lists all packages.
<pre>kelp list packages p1*</pre>
Lists the packages whose names start with "p1".
<pre>kelp list packages --textcoll=coll1</pre>
Lists the packages of the text collection "coll1".
<p><a href="#show_package">kelp show package</a> shows the meta data of packages.)help"},

    {"kelpignore", R"help(<h3>".kelpignore" files:</h3>
Kelp ignores the files and directories that ".kelpignore" files name. Every directory of the workspace may hold one. It gives regular expressions (Perl Regular Expressions (PCRE)) for what is ignored in this directory and below it.
Examples:
<pre>{"exclude":[".*~", ".*\.bak"]}</pre>
Ignores all files ending in "~" or ".bak".
<pre>{"exclude":[".*~", ".*\.bak"], <!--
-->"include":["do_not_exclude_me\.bak"]}</pre>
Ignores all files ending in "~" or ".bak", except "do_not_exclude_me.bak".
<pre>{"exclude":["Debug/.*"]}</pre>
Ignores all files in the sub directory "Debug".
<p>An ignored file does not appear in <a href="#status">kelp status</a>, and it cannot be committed any more. It can still be checked out if the Repository has a version of it.
<p>The "exclude" and "include" sets of the ignore files in the directories of sub packages are united with those of their parents. So general rules stand high in the package hierarchy and specific ones lower down, for example
<pre>{"exclude":[".*\.html"]}</pre>
at the top and
<pre>{"include":["index\.html"]}</pre>
some levels below (in the package "p1.p2.p3").
<p>Shared ignore files belong in one of the tracked packages, local ones in the root directory of the workspace.
<p>To debug ignore files use "--debugKi" or set KELP_DEBUG_KELPIGNORE to "1". An online tester of regular expressions may help, too.)help"},

    {"statusCalculation", R"help(<h3>Local object status calculation:</h3>
The local object status calculation serves <a href="#activate">kelp activate</a>, <a href="#checkOut">kelp checkOut</a>, <a href="#commit">kelp commit</a>, <a href="#discard">kelp discard</a>, <a href="#resolve">kelp resolve</a>, <a href="#revert">kelp revert</a> and <a href="#status">kelp status</a>: it finds the objects that were created, deleted or modified locally.
By default:
<ol>
  <li>1) a file that exists but is not in the status file in "._SYS_KELP_settings" is <b>created</b>;
  <li>2) else a file that does not exist but is in the status file is <b>deleted</b>;
  <li>3) else a file whose hash differs from the hash in the status file is <b>modified</b>;
  <li>4) else it is <b>unchanged</b>.
</ol>
With "--fast" step 3 reads: if the timestamp of the file differs from the one in the status file, and then the hashes differ too, the file is <b>modified</b>. This is faster, and recommended for interactive use but not for scripts: timestamps are unreliable on file systems without sub-second resolution (EXT3 resolves one second, so two modifications within one second are not seen).
With "--veryfast" step 3 reads: if the timestamps differ, the file is <b>changed</b>. This is the fastest mode, not for scripts for the same reason.
With "--noCompare|--nc" step 3 reads: the file is <b>changed</b>. This forces Kelp to commit the files in any case, for example to re-generate them.

<h4>History of default status calculation</h4>
<ul>
  <li>Up to database release SP6 (Kelp Beta01 to 0.13.3): pure hash comparison.
  <li>SP7 (Kelp 0.36.0 and 0.44.6): the "--fast" mode, which can break scripts on file systems without sub-second resolution; for these KELP_HASHONLY is to be set to "1".
  <li>From SP8 on (Kelp 1.0.12 on): pure hash comparison again.
</ul>
Bottom line: a script that may run with an SP7 version of Kelp sets "KELP_HASHONLY" to "1".)help"},

    {"timeStamps", R"help(<h3>Timestamps:</h3>
Timestamps, for example for "kelp checkout --hist=TIMESTAMP", have the format "YYYY-MM-DD HH:MM:SS.NNN". The time may be left out: "YYYY-MM-DD".)help"},

    {"traces", R"help(<h3>Kelp trace files:</h3>
Kelp keeps its trace files in "._SYS_KELP_settings/logs".
Tracing is switched on by
<ol>
  <li>1) "--trace|-t" or
  <li>2) setting KELP_TRACE to "1".
</ol>
Tracing works for all commands.)help"},
};

}  // namespace

std::span<const TopicText> topicTexts() { return kTopics; }

}  // namespace help
