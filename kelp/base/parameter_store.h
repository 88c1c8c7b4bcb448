// The process-wide parameter store: everything the command line and the
// environment said, as entries (canonical name, value) of shared strings.
//
// Rules this file keeps:
// * Names order byte by byte (unsigned, a prefix first), case-sensitively:
//   every name that reaches the store is a canonical name constant
//   (kelp/base/names.h). Several entries may share a name; they
//   keep the order in which they were added, and the first one is the one
//   that single-value readers see.
// * A flag is an entry whose value does not matter: typed on the command
//   line it holds "X", set by the program it holds the empty string.
// * Entries share their strings with the caller (the name constant's
//   string, a value handed in as a shared string). Reading an absent name is
//   no error. To change a value, erase the name and add it again.
// * One thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "kelp/base/ordered_multimap.h"
#include "kelp/base/rcp.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

using SharedString = RCP<zqtc::string>;

// Orders shared strings by their texts (checked access on both).
struct SharedStringOrder {
  bool operator()(const SharedString& theFirst, const SharedString& theSecond) const {
    return theFirst.getValue() < theSecond.getValue();
  }
};

// The store itself: an ordered multimap of shared strings.
using ParameterStore = OrderedMultimap<SharedString, SharedString, SharedStringOrder>;

// The holder of the process-wide store; the first call creates the empty
// store, which is released at process exit.
RCP<ParameterStore>& getParameterStore();
// The holder shares theStore from now on; the store held before is dropped.
void setParameters(RCP<ParameterStore> theStore);
ParameterStore& getParameters();

// True when at least one entry has exactly this name.
bool isParameterSet(const SharedString& theName);
// The value of the first entry of the name, or one shared empty string. The
// reference is valid while that entry (or another holder of its string)
// exists.
const zqtc::string& getParameterValue(const SharedString& theName);
// The value string of the first entry itself (shared, not copied), or a new
// empty shared string.
SharedString getParameter(const SharedString& theName);
// Appends a copy of every value of the name, in the order added; the vector
// is not cleared first.
void getParameterValues(const SharedString& theName, zqtc::vector<zqtc::string>& theValues);
// Adds (name, value), sharing both; earlier entries of the name stay.
void setParameter(const SharedString& theName, const SharedString& theValue);
// Adds an entry holding a new copy of theText.
void setParameterValue(const SharedString& theName, const zqtc::string& theText);
// Adds one entry per text, in vector order.
void setParameterValues(const SharedString& theName, const zqtc::vector<zqtc::string>& theTexts);
// Adds an entry with a new empty value: the program's way of setting a flag.
void setParameterFlag(const SharedString& theName);
// Removes every entry of the name; returns the count (0 when absent).
std::uint64_t eraseParameter(const SharedString& theName);

// utils::equalsIgnoreCase of the constant's text and theText.
bool matchesIgnoreCase(const SharedString& theConstant, const zqtc::string& theText);
// utils::equalsIgnoreCase of the two texts (checked access on both).
bool matchesKeyword(const SharedString& theValue, const SharedString& theKeyword);

// Writes the characters of the string, unformatted.
zqtc::ostream& operator<<(zqtc::ostream& theStream, const SharedString& theString);
