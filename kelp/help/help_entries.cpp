#include "kelp/help/help_entries.h"

#include "kelp/base/utils.h"

namespace help {

namespace {

void appendEscaped(const zqtc::string& theText, bool theAttribute, zqtc::string& theOut) {
  for (char aByte : theText) {
    switch (aByte) {
      case '&':
        theOut.append("&amp;");
        break;
      case '<':
        theOut.append("&lt;");
        break;
      case '>':
        theOut.append("&gt;");
        break;
      case '"':
        if (theAttribute) {
          theOut.append("&quot;");
        } else {
          theOut.push_back(aByte);
        }
        break;
      default:
        theOut.push_back(aByte);
    }
  }
}

}  // namespace

void appendEscapedText(const zqtc::string& theText, zqtc::string& theOut) {
  appendEscaped(theText, false, theOut);
}

void appendEscapedAttribute(const zqtc::string& theText, zqtc::string& theOut) {
  appendEscaped(theText, true, theOut);
}

}  // namespace help

namespace RepositoryAccess {

namespace {

// "\n<h2 id=\"" anchor "\">" title "</h2>\n\n": the heading of a section.
void appendHeading(const zqtc::string& theAnchor, const zqtc::string& theTitle,
                   zqtc::string& theOut) {
  theOut.append("\n<h2 id=\"");
  help::appendEscapedAttribute(theAnchor, theOut);
  theOut.append("\">");
  help::appendEscapedText(theTitle, theOut);
  theOut.append("</h2>\n\n");
}

}  // namespace

zqtc::string AdditionalHelp::writeHtml() const {
  // Only the page calls the nameless main page "help"; its title and
  // anchor stay empty.
  const zqtc::string aName = itsName.empty() ? zqtc::string("help") : itsName;
  zqtc::string aHtml;
  appendHeading(aName, aName, aHtml);
  aHtml.append(itsText);
  aHtml.push_back('\n');
  return aHtml;
}

zqtc::string CommandHelp::getTitle() const {
  zqtc::string aTitle(itsActionSyntax.itsAction);
  if (!itsActionSyntax.itsWhat.empty()) {
    aTitle.push_back(' ');
    aTitle.append(itsActionSyntax.itsWhat);
  }
  return aTitle;
}

zqtc::string CommandHelp::getAnchor() const {
  zqtc::string anAnchor(itsActionSyntax.itsAction);
  if (!itsActionSyntax.itsWhat.empty()) {
    anAnchor.push_back('_');
    anAnchor.append(itsActionSyntax.itsWhat);
  }
  return anAnchor;
}

zqtc::string CommandHelp::writeHtml() const {
  zqtc::string aHtml;
  appendHeading(getAnchor(), getTitle(), aHtml);
  aHtml.append("<p>");
  help::appendEscapedText(itsDescription, aHtml);
  aHtml.append("</p>\n\n");

  // A usage shows the action's name in its action slot, the other slots as
  // the syntax table holds them.
  aHtml.append("<h3>Usage:</h3><ul>\n");
  for (const CommandSyntax& aSyntax : itsActionSyntax.itsSyntaxes) {
    zqtc::vector<zqtc::string> aSlots(aSyntax.itsUsageArgs);
    if (!aSlots.empty()) aSlots[0] = itsActionSyntax.itsAction;
    zqtc::string aLine;
    utils::join(aSlots, ' ', aLine);
    aHtml.append("  <li>");
    help::appendEscapedText(aLine, aHtml);
    aHtml.push_back('\n');
  }
  aHtml.append("</ul>");

  if (!itsOptions.empty()) {
    aHtml.append("\n<h3>Options:</h3>\n");
    aHtml.append(itsOptions);
    aHtml.push_back('\n');
  }
  aHtml.append("\n<h3>Examples:</h3>\n");
  aHtml.append(itsExamples);
  aHtml.push_back('\n');

  if (!itsRelated.empty()) {
    aHtml.append("\n<h3>Related:</h3>\n<ul>");
    for (const CommandHelp* aRelated : itsRelated) {
      aHtml.append("  <li><a href=\"#");
      help::appendEscapedAttribute(aRelated->getAnchor(), aHtml);
      aHtml.append("\">");
      help::appendEscapedText(aRelated->getTitle(), aHtml);
      aHtml.append("</a> (");
      help::appendEscapedText(aRelated->itsSummary, aHtml);
      aHtml.append(")\n");
    }
    aHtml.append("</ul>");
  }
  return aHtml;
}

}  // namespace RepositoryAccess
