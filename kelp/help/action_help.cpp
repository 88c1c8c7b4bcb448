// The help command: the entries of the manual that answer the user's words
// (kelp/help/help_lookup.h), printed as plain text (the default and
// --txt), printed as an HTML page (--html), or written as the HTML page
// "kelphelp.html" into the tool's temporary directory and opened in the
// browser (--browse; kelphelp_<ticks>.html with --search). The browser is
// started only for --browse, with an argument vector (sys::displayURL).
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_process.h"
#include "kelp/base/utils.h"
#include "kelp/commands/command.h"
#include "kelp/help/help_lookup.h"
#include "kelp/help/help_url.h"
#include "zqt/base/iostream.h"

void RepositoryAccess::actionHelp::execute() {
  const zqtc::string aWhat = getParameterValue(parameters::what());
  const zqtc::string aHelpWhat = getParameterValue(parameters::helpWhat());
  const bool aSearch = isParameterSet(parameters::search());
  const bool aBrowse = isParameterSet(parameters::browse());
  const bool anHtml = isParameterSet(parameters::html());
  const bool aTxt = isParameterSet(parameters::txt());
  const bool anAll = aBrowse || anHtml || aTxt;

  zqtc::string aBody;
  zqtc::string anAnchor;
  if (aSearch) {
    help::searchHelp(aWhat, aHelpWhat, anAll, aBody, anAnchor);
  } else {
    help::findHelp(aWhat, aHelpWhat, aBrowse, anAll, aBody, anAnchor);
  }

  static const zqtc::string kTitle("Kelp help");
  if (aBrowse) {
    zqtc::string aPage;
    utils::writeHtmlPage(aBody, kTitle, aPage);
    zqtc::string aPath;
    sys::makeTempFileName(zqtc::string("kelphelp"), zqtc::string("html"), aSearch, aPath);
    sys::overwriteFile(aPath, aPage);
    sys::displayURL(help::fileURL(aPath, anAnchor));
    return;
  }
  zqtc::string anOutput;
  if (anHtml) {
    utils::writeHtmlPage(aBody, kTitle, anOutput);
  } else {
    utils::stripTags(aBody, anOutput);
  }
  zqtc::ostream& anOut = zqtc::cout();
  anOut << anOutput;
  anOut.flush();
}
