// The help topic "faq": questions and answers, numbered by hand so that the
// console keeps the numbers.
#include "kelp/help/help_catalogue.h"

namespace help {

const char kFaqText[] = R"help(<h3>FAQ:</h3>
<ol>
  <li>1) <b>Q:</b> "I created a key with the user store tool, but creating a workspace with it fails with an error that begins with 'Connecting to the database failed'. What is wrong?"
  <br><b>A:</b> Check the definition of the key again: the user store tool does not test the connection when a key is set.
  See also: <a href="#wyduserstore">wyduserstore</a>, <a href="#create_workSpace">kelp create ws</a>.

  <li>2) <b>Q:</b> "Commit and activate, or push, report only 'conflicts'. Why?"
  <br><b>A:</b> Kelp marks files as conflicted when it tried to check out objects that were created, deleted or modified locally.
  See also: <a href="#conflicts">conflicts</a>.

  <li>3) <b>Q:</b> "I deleted a directory tree and pushed the deletions, but the packages are still there. Why?"
  <br><b>A:</b> Kelp creates directories for packages at checkout and packages for directories at commit, but it never deletes packages implicitly: in the Repository objects and packages are not symmetric. Delete the packages with <a href="#delete_package">kelp delete package</a>.
  See also: <a href="#cleanUp">cleanUp</a>, <a href="#packages">packages</a>.

  <li>4) <b>Q:</b> "After an interrupted call my workspace is locked. What can I do?"
  <br><b>A:</b> Delete the lock file ".lock" in "._SYS_KELP_settings", or ignore lock files with "--ignoreLock" or KELP_IGNORE_LOCKFILE.
  See also: <a href="#lockFile">lockFile</a>.

  <li>5) <b>Q:</b> "How can I see the communication between Kelp and the Repository?"
  <br><b>A:</b> Use "--debug|-d", or "--jsonRequest" / "--jReq" for the requests only and "--jsonResponse" / "--jResp" for the responses only. With "--trace|-t" the communication is also written to the trace file "commands.trace" in "._SYS_KELP_settings/logs".
  See also: <a href="#traces">traces</a>.

  <li>6) <b>Q:</b> "What should I provide when I report a problem?"
  <br><b>A:</b> At least the file "commands.log" in "._SYS_KELP_settings/logs". If the problem can be reproduced, reproduce it with "--trace|-t" on each command, or with KELP_TRACE set to "1", and provide the file "commands.trace" as well.
  See also: <a href="#traces">traces</a>.

  <li>7) <b>Q:</b> "A deletion cannot be activated. What can I do?"
  <br><b>A:</b> In such an emergency activate with activation mode 4 (<a href="#activate">kelp activate --activationMode=4</a>): the Repository then activates everything, even if the activation fails. Such objects are marked as erroneous.
  See also: <a href="#activationMode">activationMode</a>.

  <li>8) <b>Q:</b> "A package cannot be deleted, because someone left inactive objects in it. What can I do?"
  <br><b>A:</b> Use "-f" on <a href="#delete_package">kelp delete package</a>, or find and delete the inactive workspaces with <a href="#list_inactiveWorkSpaces">kelp list iws</a> and <a href="#delete_inactiveWorkSpace">kelp delete iws</a>.
  See also: <a href="#cleanUp">cleanUp</a>, <a href="#packages">packages</a>.

  <li>9) <b>Q:</b> "How can I commit and activate files anew without changing them, after touching them?"
  <br><b>A:</b> Use "--veryfast": commit then compares only the modification times.
  See also: <a href="#statusCalculation">statusCalculation</a>.

  <li>10) <b>Q:</b> "My script fails, although the same commands work when I call them by hand. Why?"
  <br><b>A:</b> The script uses "--fast" or "--veryFast". These can fail on file systems without sub-second resolution of timestamps, such as EXT3. Do not use them in scripts.
  See also: <a href="#statusCalculation">statusCalculation</a>.

  <li>11) <b>Q:</b> "The user store tool does not work for me, or my workspace was created by the Calder development environment. How do I connect?"
  <br><b>A:</b> Set KELP_PASSWD to the password and call <a href="#create_workSpace">kelp create ws</a> with a workspace name, "--host=HOST:SQLPORT" and "--user=USER". If the system is reached through a remote-support connection, give the address of the local proxy as host (see <a href="#arguments">arguments</a>). Set KELP_PASSWD also to work in a workspace that the Calder development environment created.

  <li>12) <b>Q:</b> "Creating a delivery unit fails with 'Delivery unit vendor is not a sub vendor of the content vendor'. Why?"
  <br><b>A:</b> The vendor of a delivery unit must be a sub vendor of the content vendor: a dotted name that ends in the name of the content vendor, or that name itself. The content vendor is configured in the configuration of the system, in the Calder development environment.
  See also: <a href="#deliveryUnits">deliveryUnits</a>.

  <li>13) <b>Q:</b> "What are the inactive-objects forms of checkout, commit, discard, resolve, status, mergetool and push ('kelp checkout ios' and so on) for?"
  <br><b>A:</b> They exist for completeness, as the counterparts of <a href="#activate">kelp activate ios</a>, <a href="#revert">kelp revert ios</a> and <a href="#takeOver">kelp takeover ios</a>, and some are used internally (checkout ios inside revert ios and takeover ios). The inactive objects of the workspace determine the set of objects of the operation: for example, commit ios commits every file that has an inactive object.
  <pre>kelp checkout ios</pre>

  <li>14) <b>Q:</b> "Creating a workspace in the current directory fails with 'kelp: Could not parse commandline arguments'. Why?"
  <br><b>A:</b> <a href="#create_workSpace">kelp create ws</a> requires a workspace path. Use the dot for the current directory:
  <pre>kelp create ws . --key=KEY</pre>

  <li>15) <b>Q:</b> "How can I commit or push unchanged files, so that catalog objects are regenerated at activation?"
  <br><b>A:</b> Use "--noCompare|--nc".
  See also: <a href="#commit">kelp commit</a>, <a href="#push">kelp push</a>, <a href="#status">kelp status</a>.

  <li>16) <b>Q:</b> "Can a workspace hold symbolic links?"
  <br><b>A:</b> The workspace directory itself may be reached through symbolic links (made with "ln -s"), but inside it Kelp follows none: a command skips a link in a package directory and reports it ("Skipped symbolic link"), and refuses a path that passes one ("Refused to follow the symbolic link"), so that no file outside the workspace is read, written or deleted through a link.

  <li>17) <b>Q:</b> "Why do some parameters take one dash and others two?"
  <br><b>A:</b> Every parameter of one character takes one dash, every longer parameter two dashes.
  See also: <a href="#arguments">arguments</a>.

  <li>18) <b>Q:</b> "The connection fails with 'Kerberos error' and 'No credentials were supplied'. Why?"
  <br><b>A:</b> The credentials, from the user store or given directly, are wrong: perhaps the password is missing or wrong.
  See also: <a href="#wyduserstore">wyduserstore</a>, <a href="#create_workSpace">kelp create ws</a>.

  <li>19) <b>Q:</b> "Checking out many files fails with 'Failed to execute prepared statement', because the session 'has been reconnected'. What can I do?"
  <br><b>A:</b> By default all files are read in one bulk. Use "--noBulkRead", or set KELP_NO_BULKREAD to "1". This applies also to the commands that call checkout: <a href="#activate">kelp activate</a>, <a href="#push">kelp push</a>, <a href="#revert">kelp revert</a> and <a href="#takeOver">kelp takeover</a>.
  See also: <a href="#checkOut">kelp checkout</a>.

  <li>20) <b>Q:</b> "How can I check the connection quickly in a workspace?"
  <br><b>A:</b> List the inactive objects: <a href="#list_inactiveObjects">kelp list ios</a>.

  <li>21) <b>Q:</b> "Discarding packages fails with 'Failed to delete directory' and 'System error code: 32'. Why?"
  <br><b>A:</b> On Windows this code means that the file is in use by another process, for example because the current directory of a shell or a window of the file manager is in that directory.

  <li>22) <b>Q:</b> "I work through a remote-support connection: the development environment connects, but Kelp does not. Why?"
  <br><b>A:</b> Use the local proxy as host, in the user store key or, without a key, in KELP_HOST.
  See also: <a href="#arguments">arguments</a>, <a href="#environment">environment</a>.

  <li>23) <b>Q:</b> "How do I reach the inactive objects developed with the modeler of the Calder development environment?"
  <br><b>A:</b> Use the special workspace name "__empty__", the "empty workspace".
  See also: <a href="#create_workSpace">kelp create ws</a>.

  <li>24) <b>Q:</b> "How can I get the whole help in one HTML file, for example to print it?"
  <br><b>A:</b> Call "kelp help --browse", or call "kelp help -s --html" with its output redirected into the file "kelphelp.html".
  <pre>kelp help --browse</pre>
  <pre>kelp help -s --html</pre>
</ol>)help";

}  // namespace help
