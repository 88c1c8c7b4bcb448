// The command syntax model: the usages of each action as rows of
// positional slots, and the matching of the positional words against them.
//
// A slot text is read by three rules, in order: a text longer than 3
// characters ending in "..." is repeatable (the dots are dropped); then a
// text of at least 3 characters in "[" and "]" is optional (the brackets are
// dropped); then a text whose first character is an upper-case letter is a
// placeholder that takes any word, anything else a keyword slot whose
// "|"-separated alternatives a word must equal without regard to case.
// Every slot carries an expansion map from canonical parameter name to
// value; the value "$" stands for the word the slot took. The objects are
// plain values, immutable once built.
#pragma once

#include <cstdint>

#include "kelp/base/ordered_multimap.h"
#include "kelp/command_line/action.h"
#include "zqt/base/map.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

using Words = zqtc::vector<zqtc::string>;
// One slot's expansions: canonical name to value, in ascending name order.
using ExpansionMap = zqtc::map<zqtc::string, zqtc::string>;
// Where matched words become (name, value) pairs.
using ExpansionTarget = OrderedMultimap<zqtc::string, zqtc::string>;

// One usage of a command.
class CommandSyntax {
 public:
  CommandSyntax() = default;
  // Copies both lists; the table gives one map per slot.
  CommandSyntax(const Words& theUsageArgs, const zqtc::vector<ExpansionMap>& theExpansionMaps);

  // The slots that are neither repeatable nor optional, "ACTION" included.
  std::uint64_t countMandatoryArgs() const;
  // Whether the usage accepts all of theWords; unless theCheckOnly it also
  // inserts the expansions of every slot that takes a word into theTarget.
  bool matchArguments(const Words& theWords, bool theCheckOnly, ExpansionTarget& theTarget) const;
  bool expandArguments(const Words& theWords, ExpansionTarget& theTarget) const {
    return matchArguments(theWords, false, theTarget);
  }
  // Whether theWords, the action word first, could be the first words of a
  // list that the usage accepts.
  bool startsWith(const Words& theWords) const;
  // Applies the expansion map of slot theUsageArgPos for theWord; fails
  // ("Internal error. " position ", " count) for a slot without map.
  void expand(std::uint64_t theUsageArgPos, const zqtc::string& theWord,
              ExpansionTarget& theTarget) const;

  Words itsUsageArgs;
  zqtc::vector<ExpansionMap> itsExpansionMaps;
};

// The usage of an action and a WHAT pattern alone: slots "ACTION" and the
// pattern, maps {action: "$"} and {what: theKeyword}.
CommandSyntax makeActionWhatSyntax(const zqtc::string& theWhatPattern,
                                   const zqtc::string& theKeyword);

// All usages of one action word and, for most entries, one WHAT keyword.
class ActionSyntax {
 public:
  ActionSyntax() = default;
  ActionSyntax(const zqtc::string& theAction, const zqtc::string& theWhat,
               const zqtc::vector<CommandSyntax>& theSyntaxes)
      : itsAction(theAction), itsWhat(theWhat), itsSyntaxes(theSyntaxes) {}
  ActionSyntax(const zqtc::string& theAction, const zqtc::vector<CommandSyntax>& theSyntaxes)
      : itsAction(theAction), itsSyntaxes(theSyntaxes) {}

  // False for no words or a first word other than itsAction (case ignored);
  // otherwise copies the first usage that accepts the words into theSyntax.
  bool findSyntax(const Words& theWords, CommandSyntax& theSyntax) const;

  zqtc::string itsAction;
  zqtc::string itsWhat;  // empty for entries of several WHAT keywords or none
  zqtc::vector<CommandSyntax> itsSyntaxes;
};

using CommandSyntaxTable = zqtc::vector<ActionSyntax>;

// The command syntax table of theActions (kelp/command_line/action.h): one
// entry per usage entry of a row, in row order, read in advanced mode when
// KELP_ADVANCED holds exactly "yes"; built anew on each call and owned by
// the caller. Fails ("Internal error. Malformed command syntax: " and the
// line) on a usage line that breaks the notation.
CommandSyntaxTable buildCommandSyntaxes(ActionTable theActions);
// The same for the table of the run (installedActions).
CommandSyntaxTable buildCommandSyntaxes();
// The entries of the installed action named theCommand (in any case) alone:
// all that a command line whose first word it is can match, or be told
// about when it matches none (describeUnmatchedWords).
CommandSyntaxTable buildCommandSyntaxesOf(const zqtc::string& theCommand);

// The line that tells a user which of theWords (the positional words of a
// command line that no usage of theTable accepts) is at fault: "Unknown
// command \"W\"." for a first word that names no action, "Unexpected
// argument \"W\" after \"kelp ...\"." for the first word that no usage of the
// action can take after the ones before it, else "Missing arguments after
// \"kelp ...\".". Empty for no words.
zqtc::string describeUnmatchedWords(const CommandSyntaxTable& theTable, const Words& theWords);
