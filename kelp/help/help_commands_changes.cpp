// The command help texts of change tracking: changes, their contributors
// and the change tracking status.
#include "kelp/help/help_catalogue.h"

namespace help {

namespace {

const CommandText kChangeTrackingCommands[] = {
    // Changes.
    {"create",
     "change",
     "create changes",
     "Creates changes.",
     "  None.",
     R"help(<pre>kelp create ch desc1 desc2
= kelp create change desc1 desc2</pre>
Creates two changes, the first with the description "desc1", the second with the description "desc2".)help",
     {"activate", "delete_change", "list_change", "list_changes", "merge_changes", "move",
      "release_change", "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus",
      "update_change"}},

    {"delete",
     "change",
     "delete changes",
     "Deletes changes.",
     "  None.",
     R"help(<pre>kelp delete ch 42 4711
= kelp delete change WYD//42 WYD//4711</pre>
Deletes the changes "WYD//42" and "WYD//4711".)help",
     {"activate", "create_change", "list_change", "list_changes", "merge_changes", "move",
      "release_change", "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus",
      "update_change"}},

    {"list",
     "change",
     "list entries of changes",
     "Lists entries of changes.",
     "  None.",
     R"help(<pre>kelp list ch 42 4711
= kelp list change WYD//42 WYD//4711</pre>
Lists the entries of the changes "WYD//42" and "WYD//4711".)help",
     {"activate", "create_contributor", "create_change", "delete_change", "delete_contributor",
      "export_deliveryUnit", "list_changes", "merge_changes", "move", "release_change",
      "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus",
      "transport_deliveryUnit", "update_change", "update_contributor", "validate_contributor"}},

    {"list",
     "changes",
     "list changes",
     "Lists changes.",
     R"help(<pre>--changeId|--ch=CHANGEID</pre>
The change ID.

<pre>--srcSystem=SRCSYSTEM</pre>
The source system.

<pre>--changeNumber=CHANGENUMBER</pre>
The change number.

<pre>--changeStatus=CHANGESTATUS</pre>
The change status: 0 = undefined, 1 = open, 2 = released,
3 = abandoned, 4 = eoct = end of change tracking.

<pre>--open|-o</pre>
Change status 1 (open).

<pre>--released|-r</pre>
Change status 2 (released).

<pre>--abandoned|-a</pre>
Change status 3 (abandoned).

<pre>--contributor|--cont=CONTRIBUTOR</pre>
The contributor.

<pre>--contributorStatus=CONTRIBUTORSTATUS</pre>
The contributor status: 0 = undefined, 1 = open, 2 = validated.

<pre>--createdBy=CREATEDBY</pre>
Created by.

<pre>--releasedFrom=RELEASEDFROM</pre>
Released from.

<pre>--releasedTo=RELEASEDTO</pre>
Released to.)help",
     R"help(<pre>kelp list chs
= kelp list changes</pre>
Lists all changes.

<pre>kelp list chs -o
= kelp list changes --open
= kelp list changes --changestatus=1</pre>
Lists all open changes.

<pre>kelp list chs -o --cont=USER1
= kelp list changes --open --cont=USER1
= kelp list changes --open --contributor=USER1
= kelp list changes --changestatus=1 --contributor=USER1</pre>
Lists the open changes in which the user "USER1" is a contributor.)help",
     {"activate", "create_change", "delete_change", "list_change", "merge_changes", "move",
      "release_change", "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus",
      "update_change"}},

    {"merge",
     "changes",
     "merge two changes into one",
     "Merges two changes into one.",
     "  None.",
     R"help(<pre>kelp merge ch 42 4711
= kelp merge changes WYD//42 WYD//4711</pre>
Merges the changes "WYD//42" and "WYD//4711" into one.)help",
     {"activate", "create_change", "delete_change", "list_change", "list_changes", "move",
      "release_change", "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus",
      "update_change"}},

    {"move",
     "",
     "move objects from one change to another",
     "Moves objects from one change to another.",
     R"help(<pre>--noRecursive|--noRec</pre>
Does not move objects recursively.)help",
     R"help(<pre>kelp move 42 4711
= kelp move WYD//42 WYD//4711 trackedPackages</pre>
Moves all objects of the change "WYD//42" that lie in one of the tracked packages to the change "WYD//4711".

<pre>kelp move 42 4711 p1/test.txt p2/p3/
= kelp move objects WYD//42 WYD//4711 p1/test.txt p2/p3/</pre>
Moves the objects of the change "WYD//42" that are the object "test.txt" of the package "p1" or lie in the package "p2.p3" and its sub packages.

<pre>kelp move 42 4711 p1/test.txt p2/p3/ --norec</pre>
The same, without the sub packages.

<pre>kelp move 42 4711 ios
= kelp move WYD//42 WYD//4711 inactiveObjects</pre>
Moves the objects of the change "WYD//42" that are in the set of inactive objects.

<pre>kelp move package 42 4711 p2/p3/</pre>
Moves the objects of the change "WYD//42" that lie in the package "p2.p3" and its sub packages.)help",
     {"activate", "create_change", "delete_change", "list_change", "list_changes", "merge_changes",
      "release_change", "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus",
      "update_change"}},

    {"release",
     "change",
     "release changes",
     "Release changes.",
     "  None.",
     R"help(<pre>kelp release 42 4711
= kelp release change WYD//42 WYD//4711</pre>
Releases the changes "WYD//42" and "WYD//4711".)help",
     {"activate", "create_change", "delete_change", "export_deliveryUnit", "list_change",
      "list_changes", "merge_changes", "move", "set_changeTrackingStatus", "show_change",
      "show_changeTrackingStatus", "transport_deliveryUnit", "update_change"}},

    {"show",
     "change",
     "show meta data and contributors of changes",
     "Shows meta data and contributors of changes.",
     "  None.",
     R"help(<pre>kelp show ch 42 4711
= kelp show change WYD//42 WYD//4711</pre>
Shows the meta data and the contributors of the changes "WYD//42" and "WYD//4711".)help",
     {"create_change", "delete_change", "list_change", "list_changes", "merge_changes", "move",
      "release_change", "set_changeTrackingStatus", "show_changeTrackingStatus", "update_change"}},

    {"update",
     "change",
     "update meta data of changes",
     "Updates meta data of changes.",
     R"help(<pre>--description|--desc=DESCRIPTION</pre>
Sets the description of the change.)help",
     R"help(<pre>kelp update ch 42 4711 --desc=desc1
= kelp update change WYD//42 WYD//4711 --desc=desc1</pre>
Sets the description of the changes "WYD//42" and "WYD//4711" to "desc1".)help",
     {"create_change", "delete_change", "list_change", "list_changes", "merge_changes", "move",
      "release_change", "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus"}},

    // Contributors.
    {"create",
     "contributor",
     "create change contributors",
     "Creates change contributors.",
     "  None.",
     R"help(<pre>kelp create cont 42 USER1 USER2
= kelp create contributor WYD//42 USER1 USER2</pre>
Creates the contributors "USER1" and "USER2" of the change "WYD//42".)help",
     {"delete_contributor", "set_changeTrackingStatus", "show_changeTrackingStatus",
      "update_contributor", "validate_contributor"}},

    {"delete",
     "contributor",
     "Delete change contributors",
     "Deletes change contributors.",
     "  None.",
     R"help(<pre>kelp delete cont 42 USER1 USER2
= kelp delete contributor WYD//42 USER1 USER2</pre>
Removes the contributors "USER1" and "USER2" from the change "WYD//42".)help",
     {"create_contributor", "set_changeTrackingStatus", "show_changeTrackingStatus",
      "update_contributor", "validate_contributor"}},

    {"update",
     "contributor",
     "update meta data of change contributors",
     "Updates meta data of change contributors.",
     R"help(<pre>--description|--desc=DESCRIPTION</pre>
Sets the description of the change contributor.)help",
     R"help(<pre>kelp update cont 42 USER1 USER2 --desc=desc1
= kelp update contributor WYD//42 USER1 USER2 --desc=desc1</pre>
Sets the contributor description of "USER1" and "USER2" in the change "WYD//42" to "desc1".)help",
     {"create_contributor", "delete_contributor", "set_changeTrackingStatus",
      "show_changeTrackingStatus", "validate_contributor"}},

    {"validate",
     "contributor",
     "set status of contributors to \"validated\"",
     "Sets the status of contributors of a change to \"validated\".",
     R"help(<pre>--description|--desc=DESCRIPTION</pre>
Sets the status to "validated" with the description DESCRIPTION.)help",
     R"help(<pre>kelp validate cont 4711 USER1 USER2 --desc=desc1
= kelp validate contributor WYD//4711 USER1 USER2 --description=desc1</pre>
Sets the status of the contributors "USER1" and "USER2" of the change "WYD//4711" to "validated", with the description "desc1".)help",
     {"create_contributor", "delete_contributor", "list_change", "list_changes", "release_change",
      "set_changeTrackingStatus", "show_changeTrackingStatus", "update_contributor"}},

    // Change tracking status.
    {"set",
     "changeTrackingStatus",
     "set change tracking status",
     "Sets change tracking status (enabled/disabled).",
     R"help(<pre>--force|-f</pre>
Switches change tracking off even while open changes exist.)help",
     R"help(<pre>kelp set cts enabled
= kelp set changetrackingstatus enabled</pre>
Switches change tracking on.

<pre>kelp set cts disabled</pre>
Switches change tracking off.

<pre>kelp set cts disabled -f
= kelp set changetrackingstatus disabled --force</pre>
Switches change tracking off, even while open changes exist.)help",
     {"activate", "show_changeTrackingStatus"}},

    {"show",
     "changeTrackingStatus",
     "show change tracking status",
     "Shows change tracking status.",
     "  None.",
     R"help(<pre>kelp show cts</pre>
Shows the change tracking status.)help",
     {"activate", "set_changeTrackingStatus"}},
};

}  // namespace

std::span<const CommandText> changeTrackingCommandTexts() { return kChangeTrackingCommands; }

}  // namespace help
