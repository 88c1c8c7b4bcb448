// The texts of the tool's built-in manual, kept as tables of constant data:
// the topics (kelp/help/help_topics.cpp, with the two longest in
// help_change_log.cpp and help_faq.cpp) and the command entries by group
// (help_commands_workspaces.cpp, help_commands_packages.cpp,
// help_commands_changes.cpp). help_registry.cpp builds the entries from
// them.
//
// Every text is the manual's own and stands byte for byte as written. The
// topic texts and the options and examples texts are HTML fragments, in
// which '&', '<' and '>' meant as text are written as entities; summaries
// and descriptions are plain text, escaped when the page is written. The
// conventions all texts follow: lists are <ul>; numbered steps are <ol>
// items whose number and ")" are typed into the text ("<li>1) "), so that
// the console keeps them and the page drops them; an option is a <pre> of
// its spellings joined by "|" (with "=" and an upper-case placeholder when
// it takes a value) followed by its explanation, options apart by an empty
// line; an example is a command line in <pre>, its longer equivalents on
// the following lines beginning with "= "; links name entry anchors.
//
// The library kelp_help (kelp/help/) holds the help command: the manual's topics and command
// entries as tables of texts (help_catalogue.h), their look-up and search, the HTML page (plain
// texts escaped, its path escaped in its URL) and the browser started on it.
#pragma once

#include <initializer_list>
#include <span>

namespace help {

// One topic: its name (also its title and anchor; the main page has the
// empty name) and its HTML text, which begins with the topic's heading.
struct TopicText {
  const char* itsName;
  const char* itsText;
};

// One command entry: its action and WHAT word ("" for none), as the
// command syntax table names them, and its texts. The related commands are
// named by their anchors.
struct CommandText {
  const char* itsAction;
  const char* itsWhat;
  const char* itsSummary;      // plain text, one short phrase
  const char* itsDescription;  // plain text, one to ten lines
  const char* itsOptions;      // HTML; "  None." for a command without options
  const char* itsExamples;     // HTML
  std::initializer_list<const char*> itsRelated;
};

// The topics in catalogue order (21).
std::span<const TopicText> topicTexts();
// The HTML texts of the topics "changeLog" and "faq".
extern const char kChangeLogText[];
extern const char kFaqText[];

// The command entries of each group, in any order (the registry orders
// them): workspaces, objects, object history and version (24); packages and
// delivery units (24); change tracking (15).
std::span<const CommandText> workspaceCommandTexts();
std::span<const CommandText> packageCommandTexts();
std::span<const CommandText> changeTrackingCommandTexts();

}  // namespace help
