// The command help texts of packages and delivery units: their
// administration, export, import and transport.
#include "kelp/help/help_catalogue.h"

namespace help {

namespace {

const CommandText kPackageCommands[] = {
    // Packages.
    {"assign",
     "",
     "assign packages to delivery units",
     "Assign packages to delivery units.\n"
     "Default vendor: content vendor.",
     R"help(<pre>--noRecursive|--noRec</pre>
Does not assign sub packages recursively.

<pre>--vendor=VENDOR</pre>
The vendor of the delivery units, if necessary.)help",
     R"help(<pre>kelp assign p1 p2.p3 testdu
= kelp assign package p1 p2.p3 testdu</pre>
Assigns the packages "p1" and "p2.p3" to the delivery unit "TESTDU"; vendor: content vendor.

<pre>kelp assign p1 p2.p3 testdu --vendor=dev.myvendor</pre>
The same, for the delivery unit "TESTDU" of the vendor "dev.myvendor".

<pre>kelp assign p1 p2.p3 testdu --norec</pre>
The same, without assigning the sub packages of "p1" and "p2.p3".)help",
     {"list_deliveryUnit", "list_packages", "show_vendor", "unAssign", "update_package"}},

    {"create",
     "package",
     "create packages",
     "Creates packages.",
     R"help(<pre>--deliveryUnit|--du=DELIVERYUNIT</pre>
Set delivery unit. Default: empty.

<pre>--description|--desc=DESCRIPTION</pre>
Set description. Default: empty.

<pre>--hintsForTranslation|--hints=HINTSFORTRANSLATION</pre>
Set hints for translation. Default: empty.

<pre>--noInherit</pre>
Does not inherit meta data from super packages.

<pre>--origLang=ORIGLANG</pre>
Set original language. Default: empty.

<pre>--responsible|--resp=RESPONSIBLE</pre>
Set responsible. Default: empty.

<pre>--structural=STRUCTURAL</pre>
Set structural. Default: 0.

<pre>--textCollection|--textColl=TEXTCOLLECTION</pre>
Set text collection. Default: empty.

<pre>--textStatus=TEXTSTATUS</pre>
Set text status. Default: empty.

<pre>--textTerminologyDomain|--textTerm=TEXTTERMINOLOGYDOMAIN</pre>
Set text terminology domain. Default: empty.

<pre>--vendor=VENDOR</pre>
Set vendor. Default: the content vendor if a delivery unit is given, else empty.)help",
     R"help(<pre>kelp create package p1</pre>
Creates the package "p1".

<pre>kelp create package p1 p2.p3</pre>
Creates the packages "p1" and "p2.p3".

<pre>kelp create package p1 p2.p3 --resp=me</pre>
The same, with "responsible" set to "me".

<pre>kelp create package p1 p2.p3 --structural=1</pre>
Creates them as structural packages.

<pre>kelp create package p1 p2.p3 --noinherit</pre>
Creates them without inheriting meta data from super packages (here from "p2", if it exists).)help",
     {"commit", "delete_package", "list_packages", "show_package", "update_package"}},

    {"delete",
     "package",
     "delete packages",
     "Deletes packages.",
     R"help(<pre>--force|-f</pre>
Deletes the packages with all sub packages and all contained active and inactive objects in all workspaces. If the API feature version of the Calder Repository is below 16, this works only from inside a Kelp workspace, and the contained inactive objects are not deleted in any workspace.

<pre>--noDeletePackageRecursively</pre>
Does not use the recursive package deletion of the Repository, even if its API feature version is 16 or higher, but the recursive deletion of Kelp.

<pre>--noRecursive|--noRec</pre>
Does not delete sub packages (nor any contained active or inactive objects in any workspace).

<pre>--noUnTrack</pre>
Does not untrack the package arguments automatically (presupposes --force and not --noRecursive).)help",
     R"help(<pre>kelp delete package p1</pre>
Deletes the package "p1" and all its sub packages.

<pre>kelp delete package p1 p2.p3</pre>
Deletes the packages "p1" and "p2.p3" with their sub packages.

<pre>kelp delete package p1 p2.p3 -f</pre>
The same, and also all contained active and inactive objects.

<pre>kelp delete package p1 p2.p3 --norec</pre>
Tries to delete the packages "p1" and "p2.p3" without their sub packages or contained objects.)help",
     {"create_package", "list_packages", "show_package", "unDeploy", "update_package"}},

    {"list",
     "packages",
     "list packages in the Repository",
     "Lists the packages in the Repository.\n"
     "The list can be filtered; wild cards are allowed.",
     R"help(<pre>--deliveryUnit|--du=DELIVERYUNIT</pre>
Filter by delivery unit. Default: *.

<pre>--description|--desc=DESCRIPTION</pre>
Filter by description. Default: *.

<pre>--hintsForTranslation|--hints=HINTSFORTRANSLATION</pre>
Filter by hints for translation. Default: *.

<pre>--origLang=ORIGLANG</pre>
Filter by original language. Default: *.

<pre>--responsible|--resp=RESPONSIBLE</pre>
Filter by responsible. Default: *.

<pre>--srcSystem=SRCSYSTEM</pre>
Filter by source system. Default: *.

<pre>--textCollection|--textColl=TEXTCOLLECTION</pre>
Filter by text collection. Default: *.

<pre>--textStatus=TEXTSTATUS</pre>
Filter by text status. Default: *.

<pre>--textTerminologyDomain|--textTerm=TEXTTERMINOLOGYDOMAIN</pre>
Filter by text terminology domain. Default: *.

<pre>--vendor=VENDOR</pre>
Filter by vendor. Default: *.)help",
     R"help(<pre>kelp list packages</pre>
Lists all packages.

<pre>kelp list packages --desc=myDescription</pre>
Lists the packages with the description "myDescription".

<pre>kelp list packages --desc=myDescription --origLang=en</pre>
Lists the packages with the description "myDescription" and the original language "en".)help",
     {"create_package", "delete_package", "list_rootPackages", "track_allPackages",
      "track_package"}},

    {"list",
     "rootPackages",
     "list root packages",
     "Lists the root packages in the Repository.",
     "  None.",
     R"help(<pre>kelp list rootpackages</pre>
Lists the root packages.)help",
     {"list_packages", "track_allPackages", "track_package"}},

    {"show",
     "package",
     "show meta data of packages",
     "Shows meta data of packages.",
     "  None.",
     R"help(<pre>kelp show package p1 p2.p3</pre>
Shows the meta data of the packages "p1" and "p2.p3".)help",
     {"create_package", "delete_package", "update_package"}},

    {"update",
     "package",
     "update meta data of packages",
     "Updates meta data of packages.",
     R"help(<pre>--deliveryUnit|--du=DELIVERYUNIT</pre>
Set delivery unit.

<pre>--description|--desc=DESCRIPTION</pre>
Set description.

<pre>--hintsForTranslation|--hints=HINTSFORTRANSLATION</pre>
Set hints for translation.

<pre>--origLang=ORIGLANG</pre>
Set original language.

<pre>--responsible|--resp=RESPONSIBLE</pre>
Set responsible.

<pre>--structural=STRUCTURAL</pre>
Set structural.

<pre>--textCollection|--textColl=TEXTCOLLECTION</pre>
Set text collection.

<pre>--textStatus=TEXTSTATUS</pre>
Set text status.

<pre>--textTerminologyDomain|--textTerm=TEXTTERMINOLOGYDOMAIN</pre>
Set text terminology domain.

<pre>--vendor=VENDOR</pre>
Set vendor. Default: the content vendor if a delivery unit is given, else empty.)help",
     R"help(<pre>kelp update package p1 p2.p3 --resp=me</pre>
Sets "responsible" of the packages "p1" and "p2.p3" to "me".

<pre>kelp update package p1 p2.p3 --structural=1</pre>
Sets "structural" of the packages "p1" and "p2.p3" to "1".)help",
     {"assign", "create_package", "delete_package", "list_deliveryUnit", "show_package",
      "unAssign"}},

    {"unAssign",
     "",
     "unassign packages from their delivery units",
     "Unassigns packages from their delivery units.",
     R"help(<pre>--noRecursive|--noRec</pre>
Does not unassign sub packages recursively.)help",
     R"help(<pre>kelp unassign p1 p2.p3
= kelp unassign package p1 p2.p3</pre>
Unassigns the packages "p1" and "p2.p3" from their delivery unit.

<pre>kelp unassign p1 p2.p3 --norec</pre>
The same, without unassigning their sub packages.)help",
     {"assign", "list_deliveryUnit", "list_packages", "show_vendor", "update_package"}},

    // Delivery units.
    {"create",
     "deliveryUnit",
     "create delivery units",
     "Creates delivery units.\n"
     "Default vendor: Content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
Set vendor. Default: content vendor.

<pre>--caption=CAPTION</pre>
Set caption. Default: empty.

<pre>--responsible|--resp=RESPONSIBLE</pre>
Set responsible. Default: empty.

<pre>--version=VERSION</pre>
Set version. Default: 0.

<pre>--versionSP|--version_sp=VERSIONSP</pre>
Set SP version. Default: 0.

<pre>--versionPatch|--version_patch=VERSIONPATCH</pre>
Set patch version. Default: 0.

<pre>--ctlgID=CTLGID</pre>
Set CTLG ID. Default: empty.

<pre>--spCTLGID=SPCTLGID</pre>
Set SP CTLG ID. Default: empty.

<pre>--compath=COMPATH</pre>
Set COMPATH. Default: empty.)help",
     R"help(<pre>kelp create du testdu1</pre>
Creates the delivery unit "TESTDU1" of the content vendor.

<pre>kelp create du testdu1 testdu2</pre>
Creates the delivery units "TESTDU1" and "TESTDU2".

<pre>kelp create du testdu1 testdu2 --vendor=dev.myvendor</pre>
Creates them for the vendor "dev.myvendor".

<pre>kelp create du testdu1 testdu2 --version=1 --resp=me</pre>
Creates them with the version 1 and the responsible "me".)help",
     {"delete_deliveryUnit", "list_deliveryUnits", "show_deliveryUnit", "show_deliveryUnitStatus",
      "show_vendor", "update_deliveryUnit"}},

    {"delete",
     "deliveryUnit",
     "delete delivery units",
     "Deletes delivery units.\n"
     "Default vendor: Content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor. Default: content vendor.)help",
     R"help(<pre>kelp delete du testdu1</pre>
Deletes the delivery unit "TESTDU1".

<pre>kelp delete du testdu1 testdu2</pre>
Deletes the delivery units "TESTDU1" and "TESTDU2".

<pre>kelp delete du testdu1 testdu2 --vendor=dev.myvendor</pre>
Deletes them for the vendor "dev.myvendor".)help",
     {"create_deliveryUnit", "list_deliveryUnits", "show_deliveryUnit", "show_deliveryUnitStatus",
      "show_vendor", "unDeploy", "update_deliveryUnit"}},

    {"list",
     "deliveryUnit",
     "list delivery unit",
     "Lists the packages in a delivery unit.\n"
     "Default vendor: content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor of the delivery unit, if necessary.)help",
     R"help(<pre>kelp list du testdu</pre>
Lists the packages of the delivery unit "TESTDU".

<pre>kelp list du testdu1 testdu2 --vendor=dev.myvendor</pre>
Lists the packages of the delivery units "TESTDU1" and "TESTDU2" of the vendor "dev.myvendor".)help",
     {"assign", "unAssign", "update_package"}},

    {"list",
     "deliveryUnits",
     "list delivery units",
     "Lists the delivery units in the Repository.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor of the delivery units to list.)help",
     R"help(<pre>kelp list dus</pre>
Lists all delivery units. Without a vendor the output is sorted by the vendors of the delivery units.

<pre>kelp list dus --vendor=dev.myvendor</pre>
Lists the delivery units of the vendor "dev.myvendor", as a plain list.)help",
     {"create_deliveryUnit", "delete_deliveryUnit", "import_deliveryUnit", "unDeploy"}},

    {"show",
     "deliveryUnit",
     "show meta data of delivery units",
     "Shows meta data of delivery units.\n"
     "Default vendor: content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor of the delivery units, if necessary.)help",
     R"help(<pre>kelp show du testdu</pre>
Shows the meta data of the delivery unit "TESTDU".

<pre>kelp show du testdu1 testdu2 --vendor=dev.myvendor</pre>
Shows the meta data of the delivery units "TESTDU1" and "TESTDU2" of the vendor "dev.myvendor".)help",
     {"create_deliveryUnit", "delete_deliveryUnit", "show_deliveryUnitStatus",
      "update_deliveryUnit"}},

    {"show",
     "deliveryUnitStatus",
     "show status of delivery units",
     "Shows the status of delivery units:\n"
     "\"broken\" if one of the objects of the delivery unit could not be activated successfully "
     "(successfully activated means the object status \"0\"),\n"
     "\"ok\" otherwise.\n"
     "Default vendor: content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor of the delivery units, if necessary.)help",
     R"help(<pre>kelp show dustatus testdu</pre>
Shows the status of the delivery unit "TESTDU".

<pre>kelp show dustatus testdu1 testdu2 --vendor=dev.myvendor</pre>
Shows the status of the delivery units "TESTDU1" and "TESTDU2" of the vendor "dev.myvendor".)help",
     {"create_deliveryUnit", "delete_deliveryUnit", "show_deliveryUnit", "update_deliveryUnit"}},

    {"show",
     "exportVersions",
     "show supported export versions",
     "Shows the minimum required and the maximum supported export versions.",
     "  None.",
     R"help(<pre>kelp show evs
= kelp show exportversions</pre>
Shows the minimum required and the maximum supported export versions.)help",
     {"export_deliveryUnit", "export_languages", "transport_deliveryUnit", "transport_languages"}},

    {"show",
     "vendor",
     "show content vendor",
     "Shows the content vendor of the Repository.",
     "  None.",
     R"help(<pre>kelp show vendor</pre>
Shows the content vendor.)help",
     {"create_deliveryUnit", "delete_deliveryUnit", "export_deliveryUnit", "export_languages",
      "list_deliveryUnit", "show_deliveryUnit", "show_deliveryUnitStatus", "unDeploy",
      "update_deliveryUnit"}},

    {"unDeploy",
     "",
     "undeploy delivery units from the Repository",
     "Undeploys delivery units from the Repository.\n"
     "Default vendor: content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor of the delivery units, if necessary.)help",
     R"help(<pre>kelp undeploy testdu
= kelp undeploy deliveryUnit testdu</pre>
Undeploys the delivery unit "TESTDU".

<pre>kelp undeploy testdu --vendor=dev.myvendor</pre>
Undeploys the delivery unit "TESTDU" of the vendor "dev.myvendor".)help",
     {"delete_deliveryUnit", "delete_package", "import_deliveryUnit", "import_languages",
      "list_deliveryUnits", "show_vendor"}},

    {"update",
     "deliveryUnit",
     "update meta data of delivery units",
     "Updates meta data of delivery units.\n"
     "Default vendor: Content vendor.",
     R"help(<pre>--vendor=VENDOR</pre>
The vendor of the delivery unit, if necessary. The vendor itself cannot be changed by this command: the delivery unit must be deleted and created again.

<pre>--caption=CAPTION</pre>
Set caption.

<pre>--responsible|--resp=RESPONSIBLE</pre>
Set responsible.

<pre>--version=VERSION</pre>
Set version.

<pre>--versionSP|--version_sp=VERSIONSP</pre>
Set SP version.

<pre>--versionPatch|--version_patch=VERSIONPATCH</pre>
Set patch version.

<pre>--ctlgID=CTLGID</pre>
Set CTLG ID.

<pre>--spCTLGID=SPCTLGID</pre>
Set SP CTLG ID.

<pre>--compath=COMPATH</pre>
Set COMPATH.)help",
     R"help(<pre>kelp update du testdu1 testdu2 --version=1 --resp=me</pre>
Updates "version" to "1" and "responsible" to "me" (content vendor).

<pre>kelp update du testdu1 testdu2 --vendor=dev.myvendor --version=42</pre>
Updates "version" to "42" for the vendor "dev.myvendor".)help",
     {"create_deliveryUnit", "delete_deliveryUnit", "show_deliveryUnit", "show_deliveryUnitStatus",
      "show_vendor"}},

    // Export, import and transport.
    {"export",
     "deliveryUnit",
     "export delivery unit",
     "Exports a delivery unit, as a full export or as a patch export (based on timestamps).\n"
     "Default vendor: content vendor.",
     R"help(<pre>--alias=ALIAS</pre>
An alias that anonymises the export.

<pre>--dUCheck=DUCHECK</pre>
The check of the delivery unit: 0 no check, 1 the version of the delivery unit is checked, 3 the version and the SP are checked, and both must match.

<pre>--exportVersion|--eV=EXPORTVERSION</pre>
An export version below the maximum, for downward compatibility (see <a href="#show_exportVersions">kelp show exportVersions</a>).

<pre>--from=TIMESTAMP</pre>
The lower time bound of a patch export.

<pre>--log|-l</pre>
Writes the export summary into a log file in "._SYS_KELP_settings/logs".

<pre>--released|-r</pre>
Exports only released objects (see <a href="#changeTracking">changeTracking</a>).

<pre>--to=TIMESTAMP</pre>
The upper time bound of a patch export or of a released export.

<pre>--vendor=VENDOR</pre>
The vendor of the delivery unit, if necessary.

<pre>--verbose|-v</pre>
Writes the export summary to standard output.)help",
     R"help(<pre>kelp export testdu testdu.tgz</pre>
Full export of the delivery unit "TESTDU" into the file "testdu.tgz"; vendor: content vendor, export version: maximum.

<pre>kelp export testdu dev.myvendor testdu.tgz</pre>
The same for the vendor "dev.myvendor"; export version: maximum.

<pre>kelp export testdu testdu.tgz --alias=myalias</pre>
The same, anonymised with the alias "myalias"; vendor: content vendor, export version: maximum.

<pre>kelp export testdu testdu.tgz --alias=myalias --ev=11</pre>
The same with the export version 11; vendor: content vendor.

<pre>kelp export testdu testdu.tgz -l</pre>
Full export, with the summary in a log file; vendor: content vendor, export version: maximum.

<pre>kelp export testdu testdu.tgz -v</pre>
Full export, with the summary on standard output; vendor: content vendor, export version: maximum.

<pre>kelp export testdu testdu.tgz --from=2013-09-01 --to=2013-09-07</pre>
Patch export of the changes of that week; vendor: content vendor, export version: maximum.)help",
     {"export_languages", "import_deliveryUnit", "import_languages", "list_change", "list_changes",
      "list_deliveryUnits", "release_change", "set_changeTrackingStatus", "show_change",
      "show_changeTrackingStatus", "show_deliveryUnit", "show_deliveryUnitStatus",
      "show_exportVersions", "transport_deliveryUnit", "transport_languages"}},

    {"export",
     "languages",
     "export languages delivery unit",
     "Exports a languages delivery unit.\n"
     "Languages delivery units hold only translated texts, no content.",
     R"help(<pre>--alias=ALIAS</pre>
An alias that anonymises the export.

<pre>--dUCheck=DUCHECK</pre>
The check of the delivery unit: 0 no check, 1 the version of the delivery unit is checked, 3 the version and the SP are checked, and both must match.

<pre>--exportVersion|--eV=EXPORTVERSION</pre>
An export version below the maximum, for downward compatibility.

<pre>--log|-l</pre>
Writes the export summary into a log file in "._SYS_KELP_settings/logs".)help",
     R"help(<pre>kelp export la testdu dev.myvendor testdu_de.tgz</pre>
Exports the translated texts of the delivery unit "TESTDU" into the file "testdu_de.tgz"; vendor: "dev.myvendor", export version: maximum, languages: all available languages.

<pre>kelp export la testdu dev.myvendor testdu_de.tgz de</pre>
The same for the language "de"; export version: maximum.

<pre>kelp export la testdu dev.myvendor testdu_de.tgz de --ev=11</pre>
The same for the language "de" with the export version 11.

<pre>kelp export la testdu dev.myvendor testdu_de.tgz de -l</pre>
The same for the language "de", with the summary in a log file; export version: maximum.

<pre>kelp export la testdu dev.myvendor testdu_de_fr.tgz de fr</pre>
Exports the translated texts into the file "testdu_de_fr.tgz"; vendor: "dev.myvendor", export version: maximum, languages: "de" and "fr".)help",
     {"export_deliveryUnit", "import_deliveryUnit", "import_languages", "list_deliveryUnits",
      "show_deliveryUnit", "show_deliveryUnitStatus", "show_exportVersions",
      "transport_deliveryUnit", "transport_languages"}},

    {"import",
     "deliveryUnit",
     "import delivery unit files",
     "Imports delivery units, from full and from patch exports.\n"
     "For more than one delivery unit the multi-DU import is used automatically, if it is "
     "available.",
     R"help(<pre>--activationMode=N</pre>
The activation mode. Default: N = 0 (see <a href="#activationMode">activationMode</a>).

<pre>--autoActivate=N</pre>
0: the objects are not activated after the import, 1: they are activated. Default: 1.

<pre>--determineXrefs=N</pre>
0: cross references and texts are not determined during the import, 1: they are. Default: 0.

<pre>--forceRemove=N</pre>
0: the import fails if inactive versions of the objects exist in the current inactive workspace, 1: all inactive versions of the objects in the current workspace are reverted before the import. Default: 1.

<pre>--log|-l</pre>
Writes the import summary into a log file in "._SYS_KELP_settings/logs".

<pre>--noMultiImport</pre>
Imports the delivery units one after the other.

<pre>--onlyTestImport=N</pre>
0: normal import, 1: only simulates the import, to show which objects are affected. Default: 0.)help",
     R"help(<pre>kelp import testdu1.tgz testdu2.tgz</pre>
Imports the two delivery unit files.

<pre>kelp import testdu1.tgz --activationmode=0</pre>
Imports with the activation mode "0".

<pre>kelp import testdu1.tgz --autoactivate=0</pre>
Imports without activating the objects afterwards.

<pre>kelp import testdu1.tgz --forceremove=0</pre>
Imports without reverting inactive objects first.

<pre>kelp import testdu1.tgz --onlytestimport=1</pre>
Tests the import.

<pre>kelp import testdu1.tgz --determinexrefs=1</pre>
Imports and determines cross references and texts.

<pre>kelp import testdu1.tgz testdu2.tgz -l</pre>
Imports, with the summary in a log file.

<pre>kelp import testdu1.tgz testdu2.tgz --nomultiimport</pre>
Imports without the multi-DU import.)help",
     {"activate", "export_deliveryUnit", "export_languages", "import_languages",
      "list_deliveryUnits", "show_deliveryUnit", "show_deliveryUnitStatus",
      "transport_deliveryUnit", "transport_languages", "unDeploy"}},

    {"import",
     "languages",
     "import languages delivery unit files",
     "Imports languages delivery unit files.",
     R"help(<pre>--log|-l</pre>
Writes the import summary into a log file in "._SYS_KELP_settings/logs".

<pre>--onlyTestImport=N</pre>
0: normal import, 1: only simulates the import.)help",
     R"help(<pre>kelp import la testdu_de_fr.tgz</pre>
Imports the languages delivery unit file.

<pre>kelp import la testdu_de_fr.tgz --onlytestimport=1</pre>
Tests the import.)help",
     {"activate", "export_deliveryUnit", "export_languages", "import_deliveryUnit",
      "list_deliveryUnits", "show_deliveryUnitStatus", "transport_deliveryUnit",
      "transport_languages", "unDeploy"}},

    {"transport",
     "deliveryUnit",
     "Transport delivery units from one system to another",
     "Transports delivery units from one system to another, by an export and an import.\n"
     "Connection keys, host names, user names and passwords default to those currently set.\n"
     "Default vendor: content vendor.",
     R"help(<p>(export)
<pre>--alias=ALIAS</pre>
An alias that anonymises the export.

<pre>--dUCheck=DUCHECK</pre>
The check of the delivery unit: 0 no check, 1 the version of the delivery unit is checked, 3 the version and the SP are checked, and both must match.

<pre>--exportVersion|--eV=EXPORTVERSION</pre>
An export version below the maximum, for downward compatibility.

<pre>--from=TIMESTAMP</pre>
The lower time bound of a patch export.

<pre>--released|-r</pre>
Exports only released objects (see <a href="#changeTracking">changeTracking</a>).

<pre>--sourceKey|--skey=SOURCEKEY</pre>
Secure store key of the connection to the source system.

<pre>--sourceHostName|--sourceHost=SOURCEHOST</pre>
Host name and SQL port of the source system, if no key is given.

<pre>--sourceUserName|--sourceUser=SOURCEUSER</pre>
User name on the source system, if no key is given.

<pre>--sourcePassWord=SOURCEPASSWORD</pre>
Password on the source system, if no key is given.

<pre>--sourceReadFromStdIn|--sourceStdIn</pre>
Reads the password of the source system from standard input, if necessary.

<pre>--to=TIMESTAMP</pre>
The upper time bound of a patch export or of a released export.

<pre>--vendor=VENDOR</pre>
The vendor of the delivery units, if necessary.

<pre>--verbose|-v</pre>
Writes the export summary to standard output.

<p>(import)
<pre>--activationMode=N</pre>
The activation mode. Default: N = 4 (see <a href="#activationMode">activationMode</a>).

<pre>--autoActivate=N</pre>
0: the objects are not activated after the import, 1: they are activated. Default: 1.

<pre>--forceRemove=N</pre>
0: the import fails if inactive versions of the objects exist in the current inactive workspace, 1: all inactive versions of the objects in the current workspace are reverted before the import. Default: 1.

<pre>--noMultiImport</pre>
Imports the delivery units one after the other.

<pre>--onlyTestImport=N</pre>
0: normal import, 1: only simulates the import, to show which objects are affected. Default: 0.

<pre>--targetKey|--tkey=targetKEY</pre>
Secure store key of the connection to the target system.

<pre>--targetHostName|--targetHost=TARGETHOST</pre>
Host name and SQL port of the target system, if no key is given.

<pre>--targetUserName|--targetUser=TARGETUSER</pre>
User name on the target system, if no key is given.

<pre>--targetPassWord=TARGETPASSWORD</pre>
Password on the target system, if no key is given.

<pre>--targetReadFromStdIn|--targetStdIn</pre>
Reads the password of the target system from standard input, if necessary.

<p>(both)
<pre>--log|-l</pre>
Writes the export and the import summary into a log file in "._SYS_KELP_settings/logs".)help",
     R"help(<pre>kelp transport testdu --skey=mySourceKey</pre>
Full transport of the delivery unit "TESTDU" from the source system of the key "mySourceKey" to the current system; vendor: content vendor, export version: maximum.

<pre>kelp transport testdu1 testdu2 --tkey=myTargetKey</pre>
Transports the delivery units "TESTDU1" and "TESTDU2" from the current system to the target system of the key "myTargetKey"; vendor: content vendor, export version: maximum.

<pre>kelp transport testdu --skey=mySourceKey --tkey=myTargetKey</pre>
Transports "TESTDU" from the source system to the target system; vendor: content vendor, export version: maximum.

<pre>kelp transport testdu --skey=mySourceKey --tkey=myTargetKey --ev=11</pre>
The same with the export version 11.

<pre>kelp transport testdu --from=2013-09-01 --to=2013-09-07 <!--
-->--tkey=myTargetKey</pre>
Patch transport of the changes of that week of "TESTDU" to the target system; vendor: content vendor, export version: maximum.)help",
     {"export_deliveryUnit", "export_languages", "import_deliveryUnit", "import_languages",
      "list_changes", "list_change", "list_deliveryUnits", "release_change",
      "set_changeTrackingStatus", "show_change", "show_changeTrackingStatus", "show_deliveryUnit",
      "show_deliveryUnitStatus", "show_exportVersions", "transport_languages"}},

    {"transport",
     "languages",
     "Transport languages delivery units",
     "Transports languages delivery units, which hold only translated texts, by an export and an "
     "import.\n"
     "The connection settings default to those currently set.\n"
     "Default vendor: content vendor.",
     R"help(<p>(export)
<pre>--alias=ALIAS</pre>
An alias that anonymises the transport.

<pre>--dUCheck=DUCHECK</pre>
The check of the delivery unit: 0 no check, 1 the version of the delivery unit is checked, 3 the version and the SP are checked, and both must match.

<pre>--exportVersion|--eV=EXPORTVERSION</pre>
An export version below the maximum, for downward compatibility.

<pre>--language|--la=LANGUAGE</pre>
Adds a language to the set of languages to export.

<pre>--sourceKey|--skey=SOURCEKEY</pre>
Secure store key of the connection to the source system.

<pre>--sourceHostName|--sourceHost=SOURCEHOST</pre>
Host name and SQL port of the source system, if no key is given.

<pre>--sourceUserName|--sourceUser=SOURCEUSER</pre>
User name on the source system, if no key is given.

<pre>--sourcePassWord=SOURCEPASSWORD</pre>
Password on the source system, if no key is given.

<pre>--sourceReadFromStdIn|--sourceStdIn</pre>
Reads the password of the source system from standard input, if necessary.

<pre>--vendor=VENDOR</pre>
The vendor of the delivery units, if necessary.

<p>(import)
<pre>--onlyTestImport=N</pre>
0: normal import, 1: only simulates the import.

<pre>--targetKey|--tkey=targetKEY</pre>
Secure store key of the connection to the target system.

<pre>--targetHostName|--targetHost=TARGETHOST</pre>
Host name and SQL port of the target system, if no key is given.

<pre>--targetUserName|--targetUser=TARGETUSER</pre>
User name on the target system, if no key is given.

<pre>--targetPassWord=TARGETPASSWORD</pre>
Password on the target system, if no key is given.

<pre>--targetReadFromStdIn|--targetStdIn</pre>
Reads the password of the target system from standard input, if necessary.

<p>(both)
<pre>--log|-l</pre>
Writes the export and the import summary into a log file in "._SYS_KELP_settings/logs".)help",
     R"help(<pre>kelp transport la testdu --skey=mySourceKey</pre>
Transports the translated texts of the delivery unit "TESTDU" from the source system of the key "mySourceKey" to the current system; vendor: content vendor, export version: maximum, languages: all available languages.

<pre>kelp transport la testdu --vendor=dev.myvendor --la=de --tkey=myTargetKey</pre>
Transports them from the current system to the target system of the key "myTargetKey"; vendor: "dev.myvendor", export version: maximum, language: "de".

<pre>kelp transport la testdu --vendor=dev.myvendor --la=de --tkey=myTargetKey --ev=11</pre>
The same with the export version 11.

<pre>kelp transport la testdu1 testdu2 --la=de --la=fr --skey=mySourceKey --tkey=myTargetKey</pre>
Transports the translated texts of "TESTDU1" and "TESTDU2" from the source system to the target system; vendor: content vendor, export version: maximum, languages: "de" and "fr".)help",
     {"export_deliveryUnit", "export_languages", "import_deliveryUnit", "import_languages",
      "list_deliveryUnits", "show_deliveryUnit", "show_deliveryUnitStatus", "show_exportVersions",
      "transport_deliveryUnit"}},
};

}  // namespace

std::span<const CommandText> packageCommandTexts() { return kPackageCommands; }

}  // namespace help
