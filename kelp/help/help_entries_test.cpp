#include "kelp/help/help_entries.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/utils.h"
#include "kelp/help/help_url.h"

namespace {

using RepositoryAccess::AdditionalHelp;
using RepositoryAccess::CommandHelp;

std::string text(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

CommandSyntax usage(std::initializer_list<const char*> theSlots) {
  Words aSlots;
  zqtc::vector<ExpansionMap> aMaps;
  for (const char* aSlot : theSlots) {
    aSlots.push_back(zqtc::string(aSlot));
    aMaps.push_back(ExpansionMap());
  }
  return CommandSyntax(aSlots, aMaps);
}

TEST(HelpEntries, ACommandEntryWritesItsSectionsAndEscapesItsPlainTexts) {
  const ActionSyntax aSyntax(zqtc::string("create"), zqtc::string("workSpace"),
                             {usage({"ACTION", "workSpace|ws", "WORKSPACEPATH", "[KEY]"}),
                              usage({"ACTION", "a<b&c>\"d\""})});
  CommandHelp anEntry(aSyntax, zqtc::string("make a <b>bold</b> & \"quoted\" one"),
                      zqtc::string("Line <one> & \"two\".\nLine three."),
                      zqtc::string("<pre>--key=KEY</pre>\nThe key."),
                      zqtc::string("<pre>kelp create ws w k</pre>"));
  CommandHelp aRelated(ActionSyntax(zqtc::string("status"), {usage({"ACTION"})}),
                       zqtc::string("R&D <status>"), zqtc::string(), zqtc::string(),
                       zqtc::string());
  anEntry.setRelated({&aRelated, &anEntry});
  EXPECT_EQ(text(anEntry.getTitle()), "create workSpace");
  EXPECT_EQ(text(anEntry.getAnchor()), "create_workSpace");
  EXPECT_EQ(text(anEntry.writeHtml()),
            "\n<h2 id=\"create_workSpace\">create workSpace</h2>\n\n"
            "<p>Line &lt;one&gt; &amp; \"two\".\nLine three.</p>\n\n"
            "<h3>Usage:</h3><ul>\n"
            "  <li>create workSpace|ws WORKSPACEPATH [KEY]\n"
            "  <li>create a&lt;b&amp;c&gt;\"d\"\n"
            "</ul>\n<h3>Options:</h3>\n<pre>--key=KEY</pre>\nThe key.\n"
            "\n<h3>Examples:</h3>\n<pre>kelp create ws w k</pre>\n"
            "\n<h3>Related:</h3>\n<ul>"
            "  <li><a href=\"#status\">status</a> (R&amp;D &lt;status&gt;)\n"
            "  <li><a href=\"#create_workSpace\">create workSpace</a> "
            "(make a &lt;b&gt;bold&lt;/b&gt; &amp; \"quoted\" one)\n"
            "</ul>");
  // The console loses none of the plain texts to the tag stripping.
  zqtc::string aConsole;
  utils::stripTags(anEntry.writeHtml(), aConsole);
  EXPECT_NE(text(aConsole).find("Line &lt;one&gt; &amp; \"two\"."), std::string::npos);

  // No options: no Options heading; no examples: the heading stays; no
  // related entries: no Related heading. An action without WHAT word is
  // its own title and anchor.
  EXPECT_EQ(text(aRelated.getTitle()), "status");
  EXPECT_EQ(text(aRelated.getAnchor()), "status");
  EXPECT_EQ(text(aRelated.writeHtml()),
            "\n<h2 id=\"status\">status</h2>\n\n<p></p>\n\n<h3>Usage:</h3><ul>\n  <li>status\n"
            "</ul>\n<h3>Examples:</h3>\n\n");
}

TEST(HelpEntries, ATopicWritesItsTextUnchanged) {
  const AdditionalHelp aMain(zqtc::string(), zqtc::string("<h2>Main &amp; more</h2>"));
  EXPECT_EQ(text(aMain.getTitle()), "");
  EXPECT_EQ(text(aMain.getAnchor()), "");
  EXPECT_EQ(text(aMain.writeHtml()), "\n<h2 id=\"help\">help</h2>\n\n<h2>Main &amp; more</h2>\n");
  const AdditionalHelp aTopic(zqtc::string("faq"), zqtc::string("<h3>FAQ:</h3>"));
  EXPECT_EQ(text(aTopic.getTitle()), "faq");
  EXPECT_EQ(text(aTopic.writeHtml()), "\n<h2 id=\"faq\">faq</h2>\n\n<h3>FAQ:</h3>\n");
}

TEST(HelpEntries, TheURLNamesThePageWhateverItsPathHolds) {
  const struct {
    const char* itsPath;
    const char* itsAnchor;
    const char* itsURL;
  } aCases[] = {
      {"/tmp/kelptmp-0/kelphelp.html", "", "file:///tmp/kelptmp-0/kelphelp.html"},
      {"/tmp/kelptmp-0/kelphelp.html", "create_workSpace",
       "file:///tmp/kelptmp-0/kelphelp.html#create_workSpace"},
      {"/tmp/a b#c?d%e&f\"g'h/x~y.html", "faq",
       "file:///tmp/a%20b%23c%3Fd%25e%26f%22g%27h/x~y.html#faq"},
      {"/t\xC3\xBC/\x01\x7F", "", "file:///t%C3%BC/%01%7F"},
  };
  for (const auto& aCase : aCases) {
    EXPECT_EQ(text(help::fileURL(zqtc::string(aCase.itsPath), zqtc::string(aCase.itsAnchor))),
              aCase.itsURL)
        << aCase.itsPath;
  }
}

}  // namespace
