// The entries of the tool's built-in manual and the HTML each one writes.
//
// An entry is a topic (AdditionalHelp: a name and its HTML text) or the help
// of one command (CommandHelp: one action with one WHAT word or none, its
// usages from the command syntax table, a summary, a description, options,
// examples and related commands). writeHtml gives the entry's section of
// the help page; the console shows the same section with its tags removed.
//
// What an entry writes itself is HTML; what it takes as plain text is
// escaped on the way in: the summary, the description, the usage lines and
// the titles and anchors of the syntax table go into the page with '&',
// '<' and '>' written as entities (and '"' too inside attribute values), so
// no text of theirs can open a tag or end an attribute. The topic texts and
// the options and examples texts are the catalogue's own HTML and are
// written unchanged. Entries are plain values; one thread only.
#pragma once

#include "kelp/command_line/command_syntax.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

class Help {
 public:
  Help() = default;
  Help(const Help&) = delete;
  Help& operator=(const Help&) = delete;
  virtual ~Help() = default;

  // The entry's title as users type and read it.
  virtual zqtc::string getTitle() const = 0;
  // The id of the entry's section on the page (the part behind "#").
  virtual zqtc::string getAnchor() const = 0;
  // The entry's whole HTML fragment.
  virtual zqtc::string writeHtml() const = 0;
};

// A help topic that belongs to no command. The nameless topic is the main
// page: its title and anchor are empty, its heading reads "help".
class AdditionalHelp final : public Help {
 public:
  AdditionalHelp(const zqtc::string& theName, const zqtc::string& theText)
      : itsName(theName), itsText(theText) {}

  zqtc::string getTitle() const override { return itsName; }
  zqtc::string getAnchor() const override { return itsName; }
  zqtc::string writeHtml() const override;

 private:
  zqtc::string itsName;
  zqtc::string itsText;  // HTML, written unchanged
};

// The help of one command. Title: the action and, when there is one, a
// blank and the WHAT word; anchor: the same with "_" for the blank.
class CommandHelp final : public Help {
 public:
  CommandHelp(const ActionSyntax& theActionSyntax, const zqtc::string& theSummary,
              const zqtc::string& theDescription, const zqtc::string& theOptions,
              const zqtc::string& theExamples)
      : itsActionSyntax(theActionSyntax),
        itsSummary(theSummary),
        itsDescription(theDescription),
        itsOptions(theOptions),
        itsExamples(theExamples) {}

  zqtc::string getTitle() const override;
  zqtc::string getAnchor() const override;
  zqtc::string writeHtml() const override;

  // Replaces the related list; the entries are not owned and must outlive
  // this one.
  void setRelated(const zqtc::vector<const CommandHelp*>& theRelated) { itsRelated = theRelated; }

  const ActionSyntax& actionSyntax() const noexcept { return itsActionSyntax; }
  const zqtc::string& summary() const noexcept { return itsSummary; }
  const zqtc::vector<const CommandHelp*>& related() const noexcept { return itsRelated; }

 private:
  ActionSyntax itsActionSyntax;  // the command's entry of the syntax table
  zqtc::string itsSummary;       // plain text, shown in other entries' Related lists
  zqtc::string itsDescription;   // plain text
  zqtc::string itsOptions;       // HTML; empty: no Options section
  zqtc::string itsExamples;      // HTML
  zqtc::vector<const CommandHelp*> itsRelated;
};

}  // namespace RepositoryAccess

namespace help {

// theText with '&', '<' and '>' written as entities: plain text as the
// content of an element.
void appendEscapedText(const zqtc::string& theText, zqtc::string& theOut);
// The same, with '"' written as an entity too: plain text as an attribute
// value between double quotes.
void appendEscapedAttribute(const zqtc::string& theText, zqtc::string& theOut);

}  // namespace help
