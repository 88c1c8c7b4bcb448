// The command-line parser: the arguments of one run become a new parameter
// store.
//
// Options ("--name=value", "--name" and "-c", the last two with the value
// "X") are stored under the canonical names of their spellings
// (kelp/command_line/option_spellings.h); the positional words are matched
// against the command syntax table of the run's action table
// (buildCommandSyntaxes, kelp/command_line/command_syntax.h), whose
// expansion gives the remaining entries, among them action and what.
// "--help", "-help" and "-h" stand for the word help, "--version" and
// "-version" for version. Every failure is the tool's logic error;
// passwords never appear in what the parser prints or raises.
#pragma once

#include "kelp/base/ordered_multimap.h"
#include "kelp/base/parameter_store.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

// One option as written: its name as typed and its value.
class CommandLineOption {
 public:
  // The tokenizer: reads one argument that begins with "-" (its trailing
  // white space removed); fails with "kelp: Could not parse commandline
  // argument: " and the token when it fits no option form.
  explicit CommandLineOption(const zqtc::string& theToken);
  CommandLineOption(const zqtc::string& theName, const zqtc::string& theValue)
      : itsName(theName), itsValue(theValue) {}

  zqtc::string itsName;
  zqtc::string itsValue;
};

// Options by name as typed, equal names in the order added.
using OptionMap = OrderedMultimap<zqtc::string, zqtc::string>;

// Adds the option to theStore under its canonical name, behind the entries
// of that name; fails when the name is no option spelling.
void addOption(const CommandLineOption& theOption, ParameterStore& theStore);

// Writes "--" name "=" value and a line feed for every option in map order;
// the values of password options show as "***".
void printOptions(zqtc::ostream& theStream, const OptionMap& theOptions);

// Parses the theArgumentCount arguments (the program path first, skipped)
// into a new store.
RCP<ParameterStore> parseCommandLine(int theArgumentCount, const char* const* theArguments);

// The argument as the tool shows it: an option of a password spelling
// ("-" or "--", the name, "=", the value) with "***" for its value, any
// other argument unchanged.
zqtc::string maskedArgument(const zqtc::string& theArgument);
