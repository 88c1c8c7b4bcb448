// The help topic "changeLog": the version history of Kelp, newest first.
#include "kelp/help/help_catalogue.h"

namespace help {

const char kChangeLogText[] =
    R"help(<h3>Kelp Change Log/Version History (important new features/fixes):</h3>

<h4>1.1.3 (April 29, 2016)</h4>
<ul>
  <li>Fixed a crash at start-up.
</ul>

<h4>1.1.2 (June 16, 2015)</h4>
<ul>
  <li>The conversion from UTF-8 to Latin-1 detects unsupported UTF-8 start bytes and second bytes.
  <li>Better message for characters that cannot be converted to Latin-1.
</ul>

<h4>1.1.1 (July 1, 2014)</h4>
<ul>
  <li>Documentation of how to specify empty workspaces (see <a href="#create_workSpace">kelp create ws</a>).
</ul>

<h4>1.1.0 (June 30, 2014)</h4>
<ul>
  <li>UTF-8 user names and passwords.
</ul>

<h4>1.0.19 (June 11, 2014)</h4>
<ul>
  <li>Small documentation update.
</ul>

<h4>1.0.18 (June 10, 2014)</h4>
<ul>
  <li>More debug and trace output for <a href="#checkOut">kelp checkout</a>.
</ul>

<h4>1.0.17 (June 6, 2014)</h4>
<ul>
  <li>FAQ on working through a remote-support connection (see <a href="#faq">faq</a>).
  <li>Updated documentation of <a href="#create_workSpace">kelp create ws</a>.
</ul>

<h4>1.0.16 (May 19, 2014)</h4>
<ul>
  <li>Relaxed check of file names: "%" is allowed.
</ul>

<h4>1.0.15 (May 15, 2014)</h4>
<ul>
  <li>FAQ update (see <a href="#faq">faq</a>).
</ul>

<h4>1.0.14 (April 16, 2014)</h4>
<ul>
  <li>Fixes of findings of a static code analysis.
</ul>

<h4>1.0.13 (April 9, 2014)</h4>
<ul>
  <li>Documentation of the history of the status calculation (see <a href="#statusCalculation">statusCalculation</a>).
</ul>

<h4>1.0.12 (March 19, 2014)</h4>
<ul>
  <li>New command <a href="#show_deliveryUnitStatus">kelp show dustatus</a>, which finds broken delivery units.
  <li>"object_status", "change_number" and "released_at" added to the meta data files of objects and to <a href="#list_activeObjects">kelp list aos</a>.
</ul>

<h4>1.0.11 (February 19, 2014)</h4>
<ul>
  <li>Uses the recursive package deletion of the Repository itself (see <a href="#delete_package">kelp delete package</a>).
</ul>

<h4>1.0.10 (February 14, 2014)</h4>
<ul>
  <li>Added the missing help of <a href="#delete_allInactiveWorkSpaces">kelp delete allInactiveWorkSpaces</a>.
</ul>

<h4>1.0.9 (February 13, 2014)</h4>
<ul>
  <li>Better help on the activation modes (see <a href="#activationMode">activationMode</a>).
</ul>

<h4>1.0.7 (February 5, 2014)</h4>
<ul>
  <li>This change log added to the help.
</ul>

<h4>1.0.6 (February 3, 2014)</h4>
<ul>
  <li><a href="#checkOut">kelp checkout</a> is more robust when packages were deleted but inactive objects remain in them.
</ul>

<h4>1.0.5 (January 31, 2014)</h4>
<ul>
  <li><a href="#discard">kelp discard</a> is more robust: it empties directories completely before it deletes them.
</ul>

<h4>1.0.4 (January 27, 2014)</h4>
<ul>
  <li>Unofficial import option "--determineXrefs" (see <a href="#import_deliveryUnit">kelp import du</a>).
  <li>Fixes for <a href="#create_package">kelp create package</a> and <a href="#delete_package">kelp delete package</a> called from a sub directory of the workspace: they created or deleted the wrong directories.
</ul>

<h4>1.0.3 (January 16, 2014)</h4>
<ul>
  <li><a href="#show_object">kelp show object</a> also shows active and inactive versions, besides historical ones.
</ul>

<h4>1.0.2 (January 14, 2014)</h4>
<ul>
  <li>Fix for finding the Windows default browser.
</ul>

<h4>1.0.1 (January 13, 2014)</h4>
<ul>
  <li>New command <a href="#list_activeObjects">kelp list activeObjects</a>.
</ul>

<h4>1.0.0 (December 26, 2013)</h4>
<ul>
  <li>Final polishing of the help system.
</ul>

<h4>0.46.0 (December 25, 2013)</h4>
<ul>
  <li>The default status calculation is back to hash only (see <a href="#statusCalculation">statusCalculation</a>).
</ul>

<h4>0.45.0 (December 17, 2013)</h4>
<ul>
  <li>New command <a href="#show_exportVersions">kelp show exportVersions</a> and the export option "--exportVersion=N" (see <a href="#export_deliveryUnit">kelp export du</a>).
</ul>

<h4>0.44.8 (December 17, 2013)</h4>
<ul>
  <li><a href="#export_languages">kelp export languages</a> without language arguments exports all available languages.
</ul>

<h4>0.44.6 (November 29, 2013) (Calder REVISION 71)</h4>
<ul>
  <li>Fix for "--norec"; do not use it with earlier versions.
</ul>

<h4>0.44.5 (November 26, 2013)</h4>
<ul>
  <li>Better output of <a href="#list_change">kelp list change</a>.
  <li><a href="#show_change">kelp show change</a> shows the meta data and the contributors of changes, <a href="#list_change">kelp list change</a> only their entries.
</ul>

<h4>0.44.0 (November 6, 2013)</h4>
<ul>
  <li>Documentation of change tracking (see <a href="#changeTracking">changeTracking</a>).
</ul>

<h4>0.43.1 (October 30, 2013)</h4>
<ul>
  <li>Better parsing of packages: slash-separated packages also outside workspaces (see <a href="#packages">packages</a>).
</ul>

<h4>0.43.0 (October 30, 2013)</h4>
<ul>
  <li>First working change tracking (see <a href="#changeTracking">changeTracking</a>).
</ul>

<h4>0.42.2 (October 18, 2013)</h4>
<ul>
  <li>Flat listing in <a href="#list_deliveryUnits">kelp list dus</a> and <a href="#list_inactiveWorkSpaces">kelp list iws</a> when a vendor or an inactive workspace user is given (for scripts).
</ul>

<h4>0.42.0 (October 15, 2013)</h4>
<ul>
  <li>Stronger force mode of <a href="#delete_package">kelp delete package</a>, which also deletes the contained active objects, and of <a href="#push">kelp push</a>.
</ul>

<h4>0.41.2 (October 14, 2013)</h4>
<ul>
  <li>"-f" as a synonym of "--force".
  <li>Fix for the input of passwords with blanks from standard input (<a href="#create_workSpace">kelp create ws</a>).
</ul>

<h4>0.41.0 (October 4, 2013)</h4>
<ul>
  <li>Fields of the workspace configuration and status files that Kelp does not know survive when Kelp rewrites the files, for working together with the Calder development environment.
</ul>

<h4>0.40.1 (September 30, 2013)</h4>
<ul>
  <li><a href="#transport_deliveryUnit">kelp transport</a> with several delivery unit arguments.
  <li>Fix for symbolic links on Linux.
</ul>

<h4>0.40.0 (September 23, 2013)</h4>
<ul>
  <li>The help in HTML and in plain text at the same time: the tags are stripped for the text output.
</ul>

<h4>0.39.0 (September 21, 2013)</h4>
<ul>
  <li>The inactive-objects form of <a href="#checkOut">checkout</a>, <a href="#commit">commit</a>, <a href="#discard">discard</a>, <a href="#mergeTool">mergetool</a>, <a href="#push">push</a>, <a href="#resolve">resolve</a> and <a href="#status">status</a>.
  <li>Checkout of historical versions ("--hv=N").
  <li>New command <a href="#transport_deliveryUnit">kelp transport</a>.
</ul>

<h4>0.36.0 (September 16, 2013) SP7 VERSION (REVISION 70)</h4>
<ul>
  <li>Fixes for checkout, discard, ".kelpignore", takeover and version.
</ul>

<h4>0.35.0 (September 15, 2013)</h4>
<ul>
  <li>First complete version of the new online help.
  <li>Much better handling of ".kelpignore" files (see <a href="#kelpignore">kelpignore</a>).
</ul>

<h4>0.34.1 (September 12, 2013)</h4>
<ul>
  <li><a href="#create_package">kelp create package</a> with the new inheritance of meta data.
</ul>

<h4>0.34.0 (September 10, 2013)</h4>
<ul>
  <li>New help system, first version.
</ul>

<h4>0.32.0 (August 30, 2013)</h4>
<ul>
  <li>True multi-DU import, the new default (see <a href="#import_deliveryUnit">kelp import du</a>).
  <li>Several delivery unit arguments for <a href="#unDeploy">kelp undeploy</a>.
</ul>

<h4>0.31.0 (August 29, 2013)</h4>
<ul>
  <li>New declarative parser of the commandline.
</ul>

<h4>0.30.0 (August 6, 2013)</h4>
<ul>
  <li>Bulk read for <a href="#checkOut">kelp checkout</a>, the new default: faster on connections of high latency.
</ul>

<h4>0.27.0 (July 30, 2013)</h4>
<ul>
  <li>Deleted files stay in the status file after a commit, for a better handling of deletions, for example by <a href="#revert">kelp revert</a>.
</ul>

<h4>0.26.0 (July 25, 2013)</h4>
<ul>
  <li>Better resolution of packages and paths.
  <li><a href="#status">kelp status</a> relative to the current directory.
  <li>Packages and objects together as arguments.
  <li>Reworked dispatch of the commands.
</ul>

<h4>0.24.0 (July 12, 2013)</h4>
<ul>
  <li>New command <a href="#takeOver">kelp takeover</a>.
  <li>Reworked <a href="#activate">kelp activate</a> and <a href="#checkOut">kelp checkout</a>.
</ul>

<h4>0.22.1 (July 4, 2013)</h4>
<ul>
  <li><a href="#assign">kelp assign</a> and <a href="#unAssign">kelp unassign</a> are back.
  <li>Fix for <a href="#commit">kelp commit</a> (overwrite problem).
  <li>Checkout also checks out empty packages.
</ul>

<h4>0.21.0 (July 2, 2013)</h4>
<ul>
  <li>"--force" for <a href="#delete_package">kelp delete package</a>.
  <li>Much better tips on conflict resolution (see <a href="#conflicts">conflicts</a>).
  <li>All meta data attributes of delivery units, among them the caption, lastUpdate, the SP product catalogue id and the application component (see <a href="#create_deliveryUnit">kelp create du</a>).
</ul>

<h4>0.20.0 (June 25, 2013)</h4>
<ul>
  <li>Reworked handling of the local workspace.
  <li>The base version in the status file.
  <li><a href="#status">kelp status</a> shows more.
</ul>

<h4>0.19.1 (June 12, 2013)</h4>
<ul>
  <li>Trace files (see <a href="#traces">traces</a>).
  <li>Fix for committing files without suffix.
</ul>

<h4>0.18.2 (June 7, 2013)</h4>
<ul>
  <li>New command <a href="#push">kelp push</a>.
  <li>Environment variables and commandline arguments made consistent (see <a href="#environment">environment</a>, <a href="#arguments">arguments</a>).
  <li>First full help.
</ul>

<h4>0.17.2 (May 27, 2013)</h4>
<ul>
  <li>Better <a href="#update_package">kelp update package</a> and <a href="#update_deliveryUnit">kelp update du</a>.
  <li>assign and unassign removed: update package can do the same.
</ul>

<h4>0.17.1 (May 22, 2013)</h4>
<ul>
  <li>"kelp checkout --force" no longer deletes files that exist only locally.
</ul>

<h4>0.17.0 (May 22, 2013)</h4>
<ul>
  <li>"--historical" for <a href="#checkOut">kelp checkout</a>.
</ul>

<h4>0.16.0 (May 18, 2013)</h4>
<ul>
  <li>New command <a href="#discard">kelp discard</a>.
</ul>

<h4>0.15.3 (May 14, 2013)</h4>
<ul>
  <li><a href="#create_workSpace">kelp create ws</a> only with an explicit workspace argument.
  <li>Unicode file names on Windows.
</ul>

<h4>0.15.0 (April 27, 2013)</h4>
<ul>
  <li>Checkout and revert rewritten, first version.
</ul>

<h4>0.14.1 (April 13, 2013)</h4>
<ul>
  <li>Commit rewritten, first version.
</ul>

<h4>0.14.0 (March 27, 2013)</h4>
<ul>
  <li>Status rewritten, first version.
  <li>Modular status calculation.
  <li>Default status calculation: timestamps plus hash (the hashes are compared only when the timestamps differ).
</ul>

<h4>0.13.3 (March 25, 2013) SP6 VERSION (REVISION 60-69)</h4>
<ul>
  <li>An unneeded trace facility removed.
</ul>

<h4>Beta01 SP3 VERSION (REVISION 30)</h4>
<ul>
  <li>The very first version.
</ul>)help";

}  // namespace help
